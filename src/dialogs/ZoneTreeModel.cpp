/*
 * Presents a TZoneTree to Qt's views as a model with one column and a single top-level row, the
 * root. Each index carries a pointer to its TZoneNode, so NodeAt and IndexOf turn indexes and
 * nodes into each other without a lookup table. Adding, deleting and renaming wrap each change of
 * m_tree in the matching begin and end calls. NodeChanged and SetPictures report changes made
 * elsewhere. A node's icon is one of four composed pictures, chosen by whether it has servers and
 * whether it inherits.
 */
#include "dialogs/ZoneTreeModel.h"

#include <QPainter>

namespace {

constexpr int PictureSize = 16;
constexpr int PictureGap = 2;

int IconSlot(const TZoneNodeImages &images)
{
    // Gives a slot from 0 to 3; for example, a node with servers that does not inherit gets 2.
    return (images.HasServers ? 2 : 0) + (images.Inherits ? 1 : 0);
}

} // namespace

TZoneTreeModel::TZoneTreeModel(TZoneTree &tree, QObject *parent)
    : QAbstractItemModel(parent),
      m_tree(tree)
{
}

void TZoneTreeModel::SetPictures(const QPixmap &database, const QPixmap &databaseError, const QPixmap &link)
{
    for (const bool hasServers : {false, true}) {
        for (const bool inherits : {false, true}) {
            // The state picture's place stays free when there is none, so that the
            // node pictures and the names line up.
            QPixmap composed(PictureSize * 2 + PictureGap, PictureSize);
            composed.fill(Qt::transparent);
            QPainter painter(&composed);
            if (inherits)
                painter.drawPixmap(0, 0, link);
            painter.drawPixmap(PictureSize + PictureGap, 0, hasServers ? database : databaseError);
            painter.end();
            // Each of the four combinations fills its own slot, so every node finds an icon.
            m_icons[size_t(IconSlot({hasServers, inherits}))] = QIcon(composed);
        }
    }
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(0, 0));
}

TZoneNode *TZoneTreeModel::NodeAt(const QModelIndex &index) const
{
    // Each valid index carries its node as the internal pointer, set by createIndex in index and
    // IndexOf.
    return index.isValid() ? static_cast<TZoneNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TZoneTreeModel::IndexOf(const TZoneNode *node) const
{
    // The row comes from the node itself. A null node, such as the root's parent, gives the
    // invalid index that stands for the top level.
    return node ? createIndex(node->Row(), 0, const_cast<TZoneNode *>(node)) : QModelIndex();
}

void TZoneTreeModel::Rebuild(const std::function<void()> &load)
{
    struct EndReset
    {
        TZoneTreeModel *model;
        ~EndReset() { model->endResetModel(); }
    };
    beginResetModel();
    // Ends the reset from its destructor, so the view leaves the reset even when load throws.
    EndReset endReset{this};
    load();
}

TZoneNode &TZoneTreeModel::AddChild(TZoneNode &parent, const QString &text)
{
    // The row is computed before the insert, so the view is told the place the child will take.
    const int row = TZoneTree::RowForNewChild(parent, text);
    beginInsertRows(IndexOf(&parent), row, row);
    TZoneNode &added = m_tree.AddChild(parent, text);
    endInsertRows();
    return added;
}

void TZoneTreeModel::Delete(TZoneNode &node)
{
    // The root is never deleted.
    if (!node.Parent())
        return;
    // The row is taken before the delete, while the node is still in the tree.
    const int row = node.Row();
    beginRemoveRows(IndexOf(node.Parent()), row, row);
    m_tree.Delete(node);
    endRemoveRows();
}

void TZoneTreeModel::NodeChanged(TZoneNode &node)
{
    const QModelIndex index = IndexOf(&node);
    emit dataChanged(index, index, {Qt::DecorationRole, NodeImageRole, StateImageRole});
}

QModelIndex TZoneTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Any column but 0, and any row out of range, gives an invalid index.
    if (column != 0 || row < 0 || row >= rowCount(parent))
        return {};
    const TZoneNode *parentNode = NodeAt(parent);
    // Top-level row 0 is the root; below it, the rows are the parent node's children.
    return createIndex(row, 0, parentNode ? parentNode->Child(row) : &m_tree.Root());
}

QModelIndex TZoneTreeModel::parent(const QModelIndex &child) const
{
    const TZoneNode *node = NodeAt(child);
    return node ? IndexOf(node->Parent()) : QModelIndex();
}

int TZoneTreeModel::rowCount(const QModelIndex &parent) const
{
    // Only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const TZoneNode *node = NodeAt(parent);
    // Above the root "/" there is only the root.
    return node ? node->ChildCount() : 1;
}

int TZoneTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TZoneTreeModel::data(const QModelIndex &index, int role) const
{
    const TZoneNode *node = NodeAt(index);
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return node->Text;
    case Qt::DecorationRole:
        return m_icons[size_t(IconSlot(ZoneNodeImages(*node)))];
    case NodeImageRole:
        return ZoneNodeImages(*node).HasServers ? QStringLiteral("database") : QStringLiteral("database_error");
    case StateImageRole:
        return ZoneNodeImages(*node).Inherits ? QStringLiteral("link") : QString();
    default:
        return {};
    }
}

bool TZoneTreeModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TZoneNode *node = NodeAt(index);
    // The root is never renamed, and only the edit role is accepted.
    if (!node || !node->Parent() || role != Qt::EditRole)
        return false;
    // Nothing checks the name: empty, without a leading dot or a sibling's, it is
    // taken as typed.
    const QString text = value.toString();
    const int row = node->Row();
    const int newRow = TZoneTree::RowAfterRename(*node, text);
    if (newRow != row) {
        const QModelIndex parentIndex = IndexOf(node->Parent());
        // The destination counts rows as they stand before the move.
        beginMoveRows(parentIndex, row, row, parentIndex, newRow > row ? newRow + 1 : newRow);
        m_tree.Rename(*node, text);
        endMoveRows();
    } else {
        m_tree.Rename(*node, text);
    }
    // The index is taken again because the rename may have moved the node.
    const QModelIndex renamed = IndexOf(node);
    emit dataChanged(renamed, renamed, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

Qt::ItemFlags TZoneTreeModel::flags(const QModelIndex &index) const
{
    const TZoneNode *node = NodeAt(index);
    if (!node)
        return Qt::NoItemFlags;
    // Every node but the root can be renamed in place.
    const Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return node->Parent() ? flags | Qt::ItemIsEditable : flags;
}
