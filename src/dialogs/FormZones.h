#pragma once

#include "dialogs/ServersEdit.h"
#include "dialogs/ZoneTreeModel.h"
#include "store/XmlDocument.h"
#include "zones/ZoneTree.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QPushButton>
#include <QTreeView>

class TDM;

// The zones editor. It works on its own tree, rebuilt from the zones document at
// each opening; only Ok writes the tree back.
class TFormZones : public QDialog
{
    Q_OBJECT

public:
    explicit TFormZones(QWidget *parent = nullptr);

    void BindPictures(const TDM &dm);

    // Rebuilds the tree from the document and fills the fields from the selection.
    // A non-Boolean inherit raises EConvertError; the editor must not open then.
    void LoadZones(const XmlDocument &zones);
    // Replaces the document's zones with the tree; saving the file is the caller's.
    void SaveZones(XmlDocument &zones) const;

    TZoneTree &Tree() { return m_tree; }
    TZoneTreeModel &Model() { return *m_model; }
    TZoneNode *SelectedNode() const;
    void SelectNode(const TZoneNode *node);

    QTreeView *TreeViewZones;
    QPushButton *PngBitBtnAdd;
    QPushButton *PngBitBtnEdit;
    QPushButton *PngBitBtnDelete;
    QGroupBox *GroupBoxServers;
    QCheckBox *CheckBoxInherit;
    TServersEdit *RichEditServers;
    QFrame *BevelLine;
    QPushButton *PngBitBtnOk;
    QPushButton *PngBitBtnCancel;

    // The node the servers field and the check box write into; none while they are
    // being filled and while the window is closed.
    TZoneNode *CurrentNode = nullptr;

    void PngBitBtnAddClick();
    void PngBitBtnEditClick();
    void PngBitBtnDeleteClick();
    void RichEditServersChange();
    void TreeViewZonesChange();
    bool TreeViewZonesKeyDown(int key);

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreateControls();
    void FormCreate();
    void FormClose();

    TZoneTree m_tree;
    TZoneTreeModel *m_model;
    bool m_selectionMade = false;
};

// Created once at start, after the main window; see main.
extern TFormZones *FormZones;
