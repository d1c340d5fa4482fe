#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

// Members of RDAP JSON read as text for the log. A member of the wrong type reads as
// empty, never as an error: answers differ from server to server.

namespace RdapJson {

// A value meant for one line: trimmed, control characters as spaces.
QString OneLine(const QString &text);

// A text with line breaks of its own (CR, LF or CR LF) as lines; no empty last lines.
QStringList TextLines(const QString &text);

// Strings as they are, numbers and Booleans written out; anything else empty.
QString ScalarText(const QJsonValue &value);
QString Member(const QJsonObject &object, QLatin1StringView key);
QJsonArray Members(const QJsonObject &object, QLatin1StringView key);

// Whether the entity's "roles" name the role, letter case ignored.
bool HasRole(const QJsonObject &entity, QStringView role);

// The href of the first "links" entry with that rel (and, when rdapOnly, the type
// application/rdap+json), resolved against the entry's "value" when relative.
QString LinkWithRel(const QJsonObject &object, QStringView rel, bool rdapOnly);

} // namespace RdapJson
