#include "zones/ZoneTree.h"

#include <algorithm>

namespace {

using Children = std::vector<std::unique_ptr<TZoneNode>>;

Children::const_iterator UpperBound(const Children &children, const QString &text)
{
    return std::upper_bound(children.begin(), children.end(), text,
                            [](const QString &value, const std::unique_ptr<TZoneNode> &node) {
                                return TZoneTree::TextLess(value, node->Text);
                            });
}

} // namespace

TZoneNode::~TZoneNode()
{
    // Iteratively: a hand-edited file may nest deeper than recursive destruction
    // has stack for.
    Children doomed = std::move(m_children);
    while (!doomed.empty()) {
        std::unique_ptr<TZoneNode> node = std::move(doomed.back());
        doomed.pop_back();
        for (auto &child : node->m_children)
            doomed.push_back(std::move(child));
        node->m_children.clear();
    }
}

int TZoneNode::Row() const
{
    if (!m_parent)
        return 0;
    const Children &siblings = m_parent->m_children;
    // Sorted by text: only the siblings with the same text need a look.
    auto it = std::lower_bound(siblings.begin(), siblings.end(), Text,
                               [](const std::unique_ptr<TZoneNode> &node, const QString &value) {
                                   return TZoneTree::TextLess(node->Text, value);
                               });
    while (it != siblings.end() && it->get() != this)
        ++it;
    // Text assigned directly, bypassing Rename, leaves the node out of order.
    if (it == siblings.end())
        it = std::find_if(siblings.begin(), siblings.end(), [this](const auto &node) { return node.get() == this; });
    return int(it - siblings.begin());
}

TZoneTree::TZoneTree()
{
    m_root.Text = QStringLiteral("/");
}

bool TZoneTree::TextLess(const QString &a, const QString &b)
{
    // UTF-16 code unit order: the same on every machine, and the order the shipped
    // zones file is written in, so saving it unchanged changes no byte.
    return a < b;
}

TZoneNode &TZoneTree::AddChild(TZoneNode &parent, const QString &text)
{
    auto node = std::make_unique<TZoneNode>();
    node->Text = text;
    node->m_parent = &parent;
    TZoneNode &added = *node;
    parent.m_children.insert(UpperBound(parent.m_children, text), std::move(node));
    return added;
}

int TZoneTree::RowForNewChild(const TZoneNode &parent, const QString &text)
{
    return int(UpperBound(parent.m_children, text) - parent.m_children.begin());
}

int TZoneTree::RowAfterRename(const TZoneNode &node, const QString &text)
{
    if (!node.m_parent)
        return 0;
    const Children &siblings = node.m_parent->m_children;
    const int row = node.Row();
    int after = int(UpperBound(siblings, text) - siblings.begin());
    // The node itself leaves its place first.
    if (after > row)
        --after;
    return after;
}

void TZoneTree::Rename(TZoneNode &node, const QString &text)
{
    if (!node.m_parent) {
        node.Text = text;
        return;
    }
    Children &siblings = node.m_parent->m_children;
    const int row = node.Row();
    std::unique_ptr<TZoneNode> owned = std::move(siblings[size_t(row)]);
    siblings.erase(siblings.begin() + row);
    owned->Text = text;
    siblings.insert(UpperBound(siblings, text), std::move(owned));
}

void TZoneTree::Delete(TZoneNode &node)
{
    if (!node.m_parent)
        return;
    Children &siblings = node.m_parent->m_children;
    siblings.erase(siblings.begin() + node.Row());
}

void TZoneTree::Clear()
{
    Children doomed = std::move(m_root.m_children);
    m_root.m_children.clear();
}

bool HasServerText(const QString &servers)
{
    return std::any_of(servers.begin(), servers.end(), [](QChar c) {
        return !c.isSpace() && c.category() != QChar::Other_Control;
    });
}

TZoneNodeImages ZoneNodeImages(const TZoneNode &node)
{
    // A node that has no record yet (the root before the first loading) shows the
    // plain database picture.
    if (!node.Zone)
        return {};
    return {HasServerText(node.Zone->Servers), node.Zone->Inherit};
}
