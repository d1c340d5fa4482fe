#pragma once

#include "zones/ZoneTree.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QPixmap>

#include <array>
#include <functional>

// Shows a TZoneTree in a tree view and keeps the view in step with every change
// made through it. Editing a node's text renames the zone and moves it to its
// sorted place.
class TZoneTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    // The picture names a node shows, for whoever needs to read them back.
    enum Role { NodeImageRole = Qt::UserRole + 1, StateImageRole };

    explicit TZoneTreeModel(TZoneTree &tree, QObject *parent = nullptr);

    // Both pictures of a node go into one icon, state image first, so that the view
    // shows them side by side.
    void SetPictures(const QPixmap &database, const QPixmap &databaseError, const QPixmap &link);

    TZoneNode *NodeAt(const QModelIndex &index) const;
    QModelIndex IndexOf(const TZoneNode *node) const;

    // Runs load between the start and the end of a reset, also when load fails.
    void Rebuild(const std::function<void()> &load);
    TZoneNode &AddChild(TZoneNode &parent, const QString &text);
    void Delete(TZoneNode &node);
    // The node's record changed: its pictures follow.
    void NodeChanged(TZoneNode &node);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    TZoneTree &m_tree;
    // By HasServers * 2 + Inherits.
    std::array<QIcon, 4> m_icons;
};
