/*
 * Reads a jCard array into flat properties, lower-casing names and type values and joining each
 * structured value into one string; VCardValue then finds a value by name.
 */
#include "rdap/RdapVCard.h"

#include "rdap/RdapFields.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// Numbers and Booleans are values too; nested arrays are the parts of a structured value.
void CollectParts(const QJsonValue &value, QStringList &parts, int depth = 0)
{
    // Arrays are entered two levels below the top call, so ["a", ["b", "c"]] gives a, b, c, while
    // anything nested deeper is dropped.
    if (value.isArray()) {
        if (depth < 2)
            for (const QJsonValue &part : value.toArray())
                CollectParts(part, parts, depth + 1);
        return;
    }
    const QString part = RdapJson::ScalarText(value).trimmed();
    if (!part.isEmpty())
        parts.append(part);
}

} // namespace

QList<TVCardProperty> ReadVCard(const QJsonValue &vcardArray)
{
    QList<TVCardProperty> properties;
    const QJsonArray card = vcardArray.toArray();
    if (card.size() < 2 || card.at(0).toString() != QLatin1String("vcard"))
        return properties;
    for (const QJsonValue &item : card.at(1).toArray()) {
        const QJsonArray fields = item.toArray();
        // Index 2, the value type, is not read; every element from index 3 on is collected, so a
        // property with several values joins them all.
        if (fields.size() < 4 || !fields.at(0).isString())
            continue;
        TVCardProperty property;
        property.Name = fields.at(0).toString().toLower();
        const QJsonValue type = fields.at(1).toObject().value(QLatin1String("type"));
        // A string type gives one entry; toArray of a string is empty, so the loop below adds
        // entries only for an array.
        if (type.isString())
            property.Types.append(type.toString().toLower());
        for (const QJsonValue &each : type.toArray())
            property.Types.append(each.toString().toLower());
        QStringList parts;
        for (qsizetype i = 3; i < fields.size(); ++i)
            CollectParts(fields.at(i), parts);
        property.Value = parts.join(QLatin1String(", "));
        properties.append(property);
    }
    return properties;
}

QString VCardValue(const QList<TVCardProperty> &properties, QStringView name)
{
    // Empty values are passed over, and names compare exactly, so only a lower-case name can
    // match.
    for (const TVCardProperty &property : properties)
        if (property.Name == name && !property.Value.isEmpty())
            return property.Value;
    return QString();
}
