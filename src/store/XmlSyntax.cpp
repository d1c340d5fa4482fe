#include "store/XmlSyntax.h"

#include <QXmlStreamReader>

bool IsWellFormedXml(const QString &text)
{
    // The byte-order mark is gone by now; another one would be text before the root.
    if (text.startsWith(QChar(0xFEFF)))
        return false;
    QXmlStreamReader reader(text);
    // Plain XML 1.0: a prefix without its namespace declaration is still a name.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            if (!reader.entityDeclarations().isEmpty())
                return false;
            break;
        case QXmlStreamReader::EntityReference: // declared nowhere we read
            return false;
        default:
            break;
        }
    }
    return !reader.hasError();
}

bool IsXmlName(const QString &name)
{
    // The reader that checks files on load decides, so that no name we write can
    // make a file unreadable.
    if (name.isEmpty())
        return false;
    QXmlStreamReader reader(QLatin1Char('<') + name + QLatin1String("/>"));
    reader.setNamespaceProcessing(false);
    bool named = false;
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            named = reader.name() == name;
    }
    return named && !reader.hasError();
}

bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsXmlText(QStringView text)
{
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            ++at;
            continue;
        }
        if (c.isSurrogate() || !IsXmlChar(c.unicode()))
            return false;
    }
    return true;
}
