/*
 * Converts between the zones XML document and the editor's TZoneTree in both directions. Loading
 * reads named item elements into child nodes through AddChild, so siblings end up in sorted text
 * order rather than document order, and gives each node a TWhoisZone record. Saving first strips
 * the document element's content, then appends an item element for every node that has a record.
 * LoadSubtree and SaveSubtree each keep a vector of frames holding the position of the next child
 * at one level. The public functions only choose whether the starting node's own record is read or
 * written as well.
 */
#include "zones/ZoneTreeDocument.h"

#include "store/ValueConversion.h"

#include <cstring>
#include <vector>

// Both directions walk depth first in document order, as recursion would, but keep
// their stack on the heap: a hand-edited file may nest deeper than the call stack
// allows.

namespace {

constexpr char ItemTag[] = "item";
constexpr char NameAttribute[] = "name";
constexpr char InheritAttribute[] = "inherit";
constexpr char ServersAttribute[] = "servers";

// The name attribute only has to exist; an empty name still counts. Comments, text and elements
// with other tags are skipped and never written back.
bool IsNamedItem(pugi::xml_node node)
{
    return node.type() == pugi::node_element && std::strcmp(node.name(), ItemTag) == 0 &&
           node.attribute(NameAttribute);
}

// Returns node itself when it already qualifies, or else the next qualifying sibling. A null
// result ends the current frame in LoadSubtree.
pugi::xml_node NextNamedItem(pugi::xml_node node)
{
    while (node && !IsNamedItem(node))
        node = node.next_sibling();
    return node;
}

// A missing inherit attribute means inheriting. If TextToBool raises, node.Zone is never assigned,
// so the node stays without a record. A missing servers attribute reads as empty text because a
// null pugixml attribute yields "".
void AttachRecord(pugi::xml_node element, TZoneNode &node)
{
    auto zone = std::make_unique<TWhoisZone>();
    const pugi::xml_attribute inherit = element.attribute(InheritAttribute);
    zone->Inherit = !inherit || TextToBool(FromXml(inherit.value()));
    zone->Servers = FromXml(element.attribute(ServersAttribute).value());
    node.Zone = std::move(zone);
}

// With withRecord false, node's own record is left as it is. Example: under the element, items "b"
// then "a" become the children "a", "b", because AddChild sorts them.
void LoadSubtree(TZoneTree &tree, pugi::xml_node element, TZoneNode &node, bool withRecord)
{
    if (withRecord)
        AttachRecord(element, node);
    struct Frame
    {
        pugi::xml_node nextChild;
        TZoneNode *node;
    };
    std::vector<Frame> stack{{element.first_child(), &node}};
    while (!stack.empty()) {
        Frame &top = stack.back();
        const pugi::xml_node child = NextNamedItem(top.nextChild);
        if (!child) {
            stack.pop_back();
            continue;
        }
        // Advanced before push_back, which may reallocate the stack and leave top dangling. When
        // the child's frame is popped, the walk resumes with the child's next sibling.
        top.nextChild = child.next_sibling();
        TZoneNode &added = tree.AddChild(*top.node, FromXml(child.attribute(NameAttribute).value()));
        // The node is already in the tree when AttachRecord runs. A bad inherit therefore leaves
        // it there, record-less, along with everything loaded before it.
        AttachRecord(child, added);
        stack.push_back({child.first_child(), &added});
    }
}

// An existing attribute is reused, so it keeps its position. Only a missing attribute is appended
// after the others.
void SetAttribute(pugi::xml_node element, const char *name, const QString &value)
{
    pugi::xml_attribute attribute = element.attribute(name);
    if (!attribute)
        attribute = element.append_attribute(name);
    attribute.set_value(ToXml(value).c_str());
}

void WriteRecord(pugi::xml_node element, const TZoneNode &node)
{
    // A record-less node writes the defaults, inherit true and empty servers. Only the starting
    // node can reach this point without a record, since SaveSubtree skips other record-less nodes.
    const TWhoisZone zone = node.Zone ? *node.Zone : TWhoisZone();
    SetAttribute(element, NameAttribute, node.Text);
    SetAttribute(element, InheritAttribute, BoolToText(zone.Inherit));
    // Empty servers still write the attribute: resolution tells empty from absent.
    SetAttribute(element, ServersAttribute, zone.Servers);
}

void SaveSubtree(const XmlDocument &document, pugi::xml_node element, const TZoneNode &node, bool withRecord)
{
    if (withRecord)
        WriteRecord(element, node);
    struct Frame
    {
        pugi::xml_node element;
        const TZoneNode *node;
        int nextChild;
    };
    const QString itemTag = QString::fromLatin1(ItemTag);
    std::vector<Frame> stack{{element, &node, 0}};
    while (!stack.empty()) {
        Frame &top = stack.back();
        if (top.nextChild >= top.node->ChildCount()) {
            stack.pop_back();
            continue;
        }
        const TZoneNode &child = *top.node->Child(top.nextChild++);
        // No frame is pushed for this child, so its whole subtree is skipped too.
        if (!child.Zone)
            continue;
        const pugi::xml_node item = AppendChildElement(document, top.element, itemTag);
        WriteRecord(item, child);
        stack.push_back({item, &child, 0});
    }
}

// pugixml frees a removed node's subtree recursively: take it apart leaf by leaf.
void RemoveChildren(pugi::xml_node parent)
{
    // Descends through last children to a leaf, removes it, climbs to the parent and repeats. Each
    // remove_child thus frees a childless node. Example: parent>a>b removes b, then a, then
    // returns at parent.
    pugi::xml_node node = parent;
    for (;;) {
        if (const pugi::xml_node child = node.last_child()) {
            node = child;
            continue;
        }
        if (node == parent)
            return;
        pugi::xml_node up = node.parent();
        up.remove_child(node);
        node = up;
    }
}

} // namespace

void LoadZoneNode(TZoneTree &tree, pugi::xml_node element, TZoneNode &node)
{
    LoadSubtree(tree, element, node, true);
}

void LoadZoneChildren(TZoneTree &tree, pugi::xml_node element, TZoneNode &parent)
{
    LoadSubtree(tree, element, parent, false);
}

void SaveZoneNode(const XmlDocument &document, pugi::xml_node element, const TZoneNode &node)
{
    SaveSubtree(document, element, node, true);
}

void SaveZoneChildren(const XmlDocument &document, pugi::xml_node element, const TZoneNode &node)
{
    SaveSubtree(document, element, node, false);
}

void LoadZoneTree(TZoneTree &tree, const XmlDocument &zones)
{
    // Without Clear a reload would add to the existing children. The root's Text stays "/" while
    // its record is replaced.
    tree.Clear();
    LoadZoneNode(tree, zones.DocumentElement(), tree.Root());
}

void SaveZoneTree(XmlDocument &zones, const TZoneTree &tree)
{
    // A document left without content (a failed replacement of the data) would take
    // none of the user's zones and the save would write the old file back.
    if (!zones.DocumentElement())
        CreateDocument(zones, QStringLiteral("zones"));
    const pugi::xml_node root = zones.DocumentElement();
    // Unnamed items, other elements and text are lost here. Other attributes of the document
    // element stay, while name, inherit and servers are overwritten from the root's record.
    RemoveChildren(root);
    SaveZoneNode(zones, root, tree.Root());
    zones.NoteTreeChanged();
}
