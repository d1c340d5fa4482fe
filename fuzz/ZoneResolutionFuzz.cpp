// Any bytes as a zones file, followed after a NUL by addresses, one a line: the
// indexed resolution gives what the plain depth-first search gives for every address,
// and so does the search written straight from the rules; also after the document
// changes under the index.
#include "FuzzCheck.h"
#include "store/ValueConversion.h"
#include "store/XmlDocument.h"
#include "zones/ZoneResolution.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <optional>
#include <vector>

namespace {

// A server, or the conversion error that stopped the resolution.
using Outcome = std::optional<QString>;

// The first element, in document order, whose name attribute is value; elements
// without one are passed over with everything below them. Recursive, as the rule
// reads: only called on documents shallow enough for it.
pugi::xml_node RuleFindElement(pugi::xml_node first, const QString &value)
{
    for (pugi::xml_node node = first; node; node = node.next_sibling()) {
        const pugi::xml_attribute name =
            node.type() == pugi::node_element ? node.attribute("name") : pugi::xml_attribute();
        if (!name)
            continue;
        if (FromXml(name.value()) == value)
            return node;
        if (const pugi::xml_node found = RuleFindElement(node.first_child(), value))
            return found;
    }
    return {};
}

pugi::xml_node RuleFindZone(const XmlDocument &document, const QString &name)
{
    pugi::xml_node element = RuleFindElement(document.Tree.first_child(), name);
    if (!element)
        return {};
    const pugi::xml_node root = document.DocumentElement();
    while (element != root && element.parent()) {
        const pugi::xml_attribute inherit = element.attribute("inherit");
        const pugi::xml_attribute servers = element.attribute("servers");
        const bool inherits = !inherit || TextToBool(FromXml(inherit.value()));
        if (!inherits && servers && *servers.value() != '\0')
            break;
        element = element.parent();
    }
    return element;
}

template <typename FindZoneFunction>
Outcome Resolve(const XmlDocument &zones, const QString &address, FindZoneFunction findZone)
{
    try {
        for (qsizetype dot = address.indexOf(u'.'); dot >= 0; dot = address.indexOf(u'.', dot + 1))
            if (const pugi::xml_node element = findZone(zones, address.mid(dot)))
                return FirstServer(element);
        return FirstServer(zones.DocumentElement());
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

Outcome ResolveIndexed(const XmlDocument &zones, const QString &address)
{
    try {
        return ResolveWhoisServer(zones, address);
    } catch (const EConvertError &) {
        return std::nullopt;
    }
}

// Visits every element in document order with its depth, without recursion.
template <typename Visit>
void ForEachElement(const XmlDocument &document, Visit visit)
{
    pugi::xml_node node = document.Tree.first_child();
    int depth = 1;
    while (node) {
        if (node.type() == pugi::node_element)
            visit(node, depth);
        if (node.first_child()) {
            node = node.first_child();
            ++depth;
            continue;
        }
        while (node && !node.next_sibling()) {
            node = node.parent();
            --depth;
        }
        if (node)
            node = node.next_sibling();
    }
}

// The addresses given, and ones made from every zone name in the document.
QStringList Addresses(const XmlDocument &document, const QString &given)
{
    QStringList addresses = given.split(u'\n', Qt::SkipEmptyParts);
    ForEachElement(document, [&addresses](pugi::xml_node node, int) {
        if (addresses.size() >= 200)
            return;
        if (const pugi::xml_attribute name = node.attribute("name")) {
            const QString zone = FromXml(name.value());
            addresses << zone << QStringLiteral("a") + zone << QStringLiteral("x.y") + zone << zone + u'.';
        }
    });
    addresses << QStringLiteral("example.com") << QStringLiteral(".") << QStringLiteral("nodot");
    return addresses;
}

void CheckAll(const XmlDocument &zones, const QStringList &addresses, bool shallow)
{
    for (const QString &address : addresses) {
        const Outcome indexed = ResolveIndexed(zones, address);
        FUZZ_CHECK(indexed == Resolve(zones, address, FindZone));
        if (shallow)
            FUZZ_CHECK(indexed == Resolve(zones, address, RuleFindZone));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype nul = input.indexOf('\0');
    const QString text = QString::fromUtf8(nul < 0 ? input : input.left(nul));
    const QString given = nul < 0 ? QString() : QString::fromUtf8(input.mid(nul + 1));

    XmlDocument zones;
    LoadDocumentFromText(zones, text, QStringLiteral("zones"));
    if (!zones.HasContent)
        return 0;
    const QStringList addresses = Addresses(zones, given);
    int depth = 0;
    ForEachElement(zones, [&depth](pugi::xml_node, int at) { depth = std::max(depth, at); });
    const bool shallow = depth < 200;
    CheckAll(zones, addresses, shallow);

    // Changed in place, as the zones editor does: the index must follow.
    pugi::xml_node changed;
    ForEachElement(zones, [&changed](pugi::xml_node node, int) {
        if (!changed && node.attribute("name") && node.parent() != node.root())
            changed = node;
    });
    if (changed) {
        pugi::xml_attribute name = changed.attribute("name");
        name.set_value((std::string(name.value()) + ".x").c_str());
        changed.remove_attribute("inherit");
    }
    zones.NoteTreeChanged();
    CheckAll(zones, addresses, shallow);
    return 0;
}
