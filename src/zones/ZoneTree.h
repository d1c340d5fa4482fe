#pragma once

#include "zones/WhoisZone.h"

#include <QString>

#include <memory>
#include <vector>

// One node of the zones editor's tree: a zone name and the zone's record.
class TZoneNode
{
public:
    TZoneNode() = default;
    TZoneNode(const TZoneNode &) = delete;
    TZoneNode &operator=(const TZoneNode &) = delete;
    ~TZoneNode();

    QString Text;
    // Owned by the node and deleted with it. A node without a record is left out,
    // with everything below it, when the tree is written back.
    std::unique_ptr<TWhoisZone> Zone;

    TZoneNode *Parent() const { return m_parent; }
    int ChildCount() const { return int(m_children.size()); }
    TZoneNode *Child(int row) const { return m_children[size_t(row)].get(); }
    // Position among the siblings; 0 for the root.
    int Row() const;

private:
    friend class TZoneTree;
    TZoneNode *m_parent = nullptr;
    std::vector<std::unique_ptr<TZoneNode>> m_children;
};

// The zones editor's tree. The root "/" stands for the document element and is
// always there; siblings are kept sorted by text, which is also the order in which
// they are written back.
class TZoneTree
{
public:
    TZoneTree();

    TZoneNode &Root() { return m_root; }
    const TZoneNode &Root() const { return m_root; }

    // Adds a child in its sorted place, after siblings with the same text.
    TZoneNode &AddChild(TZoneNode &parent, const QString &text);
    // The row AddChild gives a child called text.
    static int RowForNewChild(const TZoneNode &parent, const QString &text);
    // The row the node takes among its siblings once its text is changed to text.
    static int RowAfterRename(const TZoneNode &node, const QString &text);
    void Rename(TZoneNode &node, const QString &text);
    // Deletes the node with everything below it; the root stays.
    void Delete(TZoneNode &node);
    // Deletes every node below the root.
    void Clear();

    static bool TextLess(const QString &a, const QString &b);

private:
    TZoneNode m_root;
};

// Whether the servers hold anything besides blanks and control characters: a zone
// without usable servers shows so in the tree.
bool HasServerText(const QString &servers);

// The pictures a node shows: its image, and "link" as state image when it inherits.
struct TZoneNodeImages
{
    bool HasServers = true;
    bool Inherits = false;
};
TZoneNodeImages ZoneNodeImages(const TZoneNode &node);
