#pragma once

#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// One property of a jCard (RFC 7095), as RDAP entities carry their contact data.
struct TVCardProperty
{
    QString Name;       // lower case: "fn", "org", "email", "tel", "adr", "url"...
    QStringList Types;  // the "type" parameter's values, lower case
    QString Value;      // structured values joined with ", ", empty parts left out
};

// The properties of a vcardArray ["vcard", [[name, params, type, value...], ...]];
// whatever does not have that shape is passed over.
QList<TVCardProperty> ReadVCard(const QJsonValue &vcardArray);

// The value of the first property with that name, or empty.
QString VCardValue(const QList<TVCardProperty> &properties, QStringView name);
