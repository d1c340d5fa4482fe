#include "zones/ZoneResolution.h"

#include "store/ValueConversion.h"
#include "zones/ZoneIndex.h"
#include "zones/ZoneWalk.h"

namespace {

constexpr char NameAttribute[] = "name";
constexpr char InheritAttribute[] = "inherit";
constexpr char ServersAttribute[] = "servers";

// The tree holds UTF-8 and names compare as UTF-16. For valid text comparing the
// bytes is the same thing and far cheaper; decoding is kept for the values where
// the two can differ: ones holding U+FFFD (what invalid UTF-8 in a file decodes
// to), U+0000 or a lone surrogate.
class ValueMatcher
{
public:
    explicit ValueMatcher(const QString &value)
        : m_value(value),
          m_utf8(value.toUtf8()),
          m_decode(!value.isValidUtf16() || value.contains(QChar::ReplacementCharacter) ||
                   value.contains(QChar::Null))
    {
    }

    bool operator()(pugi::xml_attribute attribute) const
    {
        if (m_decode)
            return FromXml(attribute.value()) == m_value;
        // Inline: names mostly differ within the first bytes, a call would cost more.
        const char *text = attribute.value();
        const char *expected = m_utf8.constData();
        while (*text != '\0' && *text == *expected) {
            ++text;
            ++expected;
        }
        return *text == *expected;
    }

private:
    QStringView m_value;
    QByteArray m_utf8;
    bool m_decode;
};

bool Inherits(pugi::xml_node element)
{
    const pugi::xml_attribute inherit = element.attribute(InheritAttribute);
    return !inherit || TextToBool(FromXml(inherit.value()));
}

// Absent counts as empty; blanks or line breaks do not.
bool HasEmptyServers(pugi::xml_node element)
{
    const pugi::xml_attribute servers = element.attribute(ServersAttribute);
    return !servers || *servers.value() == '\0';
}

// From the element found for a name up to the one whose servers serve it.
pugi::xml_node WalkUp(const XmlDocument &document, pugi::xml_node element)
{
    // The document element's own inherit and servers are never looked at.
    const pugi::xml_node root = document.DocumentElement();
    // Inherit is read first so that a bad value fails even where servers are empty.
    while (element != root && element.parent() && (Inherits(element) || HasEmptyServers(element)))
        element = element.parent();
    return element;
}

} // namespace

pugi::xml_node FindZoneElement(pugi::xml_object_range<pugi::xml_node_iterator> nodes,
                               const QString &attribute, const QString &value)
{
    const std::string attributeName = ToXml(attribute);
    const ValueMatcher matches(value);
    const auto visit = [&](pugi::xml_node, pugi::xml_attribute candidate) { return matches(candidate); };
    for (const pugi::xml_node node : nodes)
        if (const pugi::xml_node found = WalkAttributedElements(node, attributeName.c_str(), visit))
            return found;
    return {};
}

pugi::xml_node FindZone(const XmlDocument &document, const QString &name)
{
    const pugi::xml_node element = FindZoneElement(document.Tree.children(), QLatin1String(NameAttribute), name);
    return element ? WalkUp(document, element) : pugi::xml_node();
}

QString FirstServer(pugi::xml_node element)
{
    if (!element)
        return {};
    const pugi::xml_attribute servers = element.attribute(ServersAttribute);
    if (!servers)
        return {};
    const QString value = FromXml(servers.value());
    QStringView line = value;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\r') || line[i] == QLatin1Char('\n')) {
            line.truncate(i);
            break;
        }
    }
    // A blank first line counts: it yields empty text even when later lines hold servers.
    while (!line.isEmpty() && line.front().unicode() <= 0x20)
        line = line.sliced(1);
    while (!line.isEmpty() && line.back().unicode() <= 0x20)
        line.chop(1);
    return line.toString();
}

pugi::xml_node ResolveWhoisZone(const XmlDocument &zones, const QString &address)
{
    // Longest suffix first; the first one that names an element decides, even when
    // that element only leads to the default servers.
    qsizetype dot = address.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return zones.DocumentElement();
    const TZoneIndex &index = ZoneIndexOf(zones);
    for (; dot >= 0; dot = address.indexOf(QLatin1Char('.'), dot + 1)) {
        if (const pugi::xml_node element = index.Find(QStringView(address).sliced(dot)))
            return WalkUp(zones, element);
    }
    return zones.DocumentElement();
}

QString ResolveWhoisServer(const XmlDocument &zones, const QString &address)
{
    return FirstServer(ResolveWhoisZone(zones, address));
}
