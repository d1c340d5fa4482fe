/*
 * Builds and runs the zones editor: a tree of zones on the left, the selected zone's inherit flag
 * and server list on the right, and buttons to add, rename and delete zones. The tree view shows
 * m_model, which wraps m_tree; changes made here either go through the model or are followed by
 * its NodeChanged notice, so the view stays in step. Selecting a node fills the fields through
 * TreeViewZonesChange, and edits in the fields flow back into CurrentNode through
 * RichEditServersChange. LoadZones rebuilds the tree from a document and SaveZones writes it back,
 * while every close through done clears CurrentNode.
 */
#include "dialogs/FormZones.h"

#include "app/ErrorReport.h"
#include "app/ImageModule.h"
#include "zones/ZoneTreeDocument.h"

#include <QKeyEvent>

#include <iterator>

TFormZones *FormZones = nullptr;

namespace {

// Fixed client size in pixels; the child geometries in CreateControls are laid out for it.
constexpr QSize ClientSize(481, 321);
constexpr int TreeIndent = 19;
// Side of one picture in pixels; a tree icon is two pictures plus a gap, so it is 16 * 2 + 2 = 34
// pixels wide.
constexpr int PictureSize = 16;

// Connects a button to a member handler and runs the handler through Guarded, as the dialog's
// other signal handlers are run.
template<typename Handler>
void ConnectClick(QPushButton *button, TFormZones *form, Handler handler)
{
    QObject::connect(button, &QPushButton::clicked, form, [form, handler] { Guarded([&] { (form->*handler)(); }); });
}

} // namespace

// m_tree is declared before m_model, so the tree already exists when the model takes a reference
// to it; the model is a child of the dialog and is destroyed with it.
TFormZones::TFormZones(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_model(new TZoneTreeModel(m_tree, this))
{
    setWindowTitle(QStringLiteral("Zones editor"));
    setFont(QFont(QStringLiteral("Verdana"), 8));
    setFixedSize(ClientSize);
    // The controls must exist first, because FormCreate expands the root through TreeViewZones.
    CreateControls();
    FormCreate();
}

void TFormZones::CreateControls()
{
    TreeViewZones = new QTreeView(this);
    TreeViewZones->setObjectName(QStringLiteral("TreeViewZones"));
    TreeViewZones->setGeometry(8, 8, 233, 233);
    TreeViewZones->setHeaderHidden(true);
    TreeViewZones->setIndentation(TreeIndent);
    TreeViewZones->setUniformRowHeights(true);
    TreeViewZones->setSelectionMode(QAbstractItemView::SingleSelection);
    // F2 comes through TreeViewZonesKeyDown, like the Edit button; a click on the
    // selected node starts editing by itself.
    TreeViewZones->setEditTriggers(QAbstractItemView::SelectedClicked);
    // Matches the composed icons of TZoneTreeModel::SetPictures: two 16-pixel pictures and a
    // 2-pixel gap, 34 by 16 in all.
    TreeViewZones->setIconSize(QSize(PictureSize * 2 + 2, PictureSize));
    TreeViewZones->setModel(m_model);
    // Key presses on the tree reach eventFilter first, which hands them to TreeViewZonesKeyDown.
    TreeViewZones->installEventFilter(this);
    // Each change of selection refills the fields from the newly selected node.
    connect(TreeViewZones->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guarded([this] { TreeViewZonesChange(); }); });

    const auto makeButton = [this](const char *name, const QString &caption, const QRect &geometry) {
        auto *button = new QPushButton(caption, this);
        button->setObjectName(QString::fromLatin1(name));
        button->setGeometry(geometry);
        // No default button: Enter never closes the window or presses a button.
        button->setAutoDefault(false);
        return button;
    };
    PngBitBtnAdd = makeButton("PngBitBtnAdd", QStringLiteral("Add"), {8, 248, 73, 25});
    PngBitBtnEdit = makeButton("PngBitBtnEdit", QStringLiteral("Edit"), {88, 248, 73, 25});
    PngBitBtnDelete = makeButton("PngBitBtnDelete", QStringLiteral("Delete"), {168, 248, 73, 25});
    ConnectClick(PngBitBtnAdd, this, &TFormZones::PngBitBtnAddClick);
    ConnectClick(PngBitBtnEdit, this, &TFormZones::PngBitBtnEditClick);
    ConnectClick(PngBitBtnDelete, this, &TFormZones::PngBitBtnDeleteClick);

    GroupBoxServers = new QGroupBox(QStringLiteral("Servers"), this);
    GroupBoxServers->setObjectName(QStringLiteral("GroupBoxServers"));
    GroupBoxServers->setGeometry(248, 8, 226, 233);

    CheckBoxInherit = new QCheckBox(QStringLiteral("Inherit parent servers"), GroupBoxServers);
    CheckBoxInherit->setObjectName(QStringLiteral("CheckBoxInherit"));
    CheckBoxInherit->setGeometry(9, 16, 208, 21);
    // Toggling the box writes both the flag and the servers text into CurrentNode, the same as
    // typing in the field does.
    connect(CheckBoxInherit, &QCheckBox::toggled, this, [this] { Guarded([this] { RichEditServersChange(); }); });

    RichEditServers = new TServersEdit(GroupBoxServers);
    RichEditServers->setObjectName(QStringLiteral("RichEditServers"));
    RichEditServers->setGeometry(8, 40, 209, 185);
    RichEditServers->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEditServers->setTabChangesFocus(true);
    connect(RichEditServers, &QPlainTextEdit::textChanged, this,
            [this] { Guarded([this] { RichEditServersChange(); }); });

    BevelLine = new QFrame(this);
    BevelLine->setObjectName(QStringLiteral("BevelLine"));
    BevelLine->setFrameShape(QFrame::HLine);
    BevelLine->setFrameShadow(QFrame::Sunken);
    BevelLine->setGeometry(8, 280, 465, 2);

    PngBitBtnOk = makeButton("PngBitBtnOk", QStringLiteral("Ok"), {296, 288, 81, 25});
    PngBitBtnCancel = makeButton("PngBitBtnCancel", QStringLiteral("Cancel"), {384, 288, 81, 25});
    connect(PngBitBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    // Esc reaches QDialog::reject, the same as this button.
    connect(PngBitBtnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Tab moves through the widgets in this order; eight widgets give seven setTabOrder calls,
    // each pairing a widget with the one after it.
    QWidget *const tabOrder[] = {TreeViewZones,   PngBitBtnAdd,    PngBitBtnEdit, PngBitBtnDelete,
                                 CheckBoxInherit, RichEditServers, PngBitBtnOk,   PngBitBtnCancel};
    for (size_t i = 1; i < std::size(tabOrder); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

// Renders each named picture at 16 by 16 for the tree icons, while the buttons take the whole
// icon; it uses the buttons and the model, so it runs after the constructor.
void TFormZones::BindPictures(const TDM &dm)
{
    const auto pixmap = [&dm](const char *name) {
        return dm.Picture(QString::fromLatin1(name)).pixmap(PictureSize, PictureSize);
    };
    m_model->SetPictures(pixmap("database"), pixmap("database_error"), pixmap("link"));
    const std::pair<QPushButton *, const char *> buttonPictures[] = {
        {PngBitBtnAdd, "add"},   {PngBitBtnEdit, "pencil"},   {PngBitBtnDelete, "delete"},
        {PngBitBtnOk, "accept"}, {PngBitBtnCancel, "cancel"},
    };
    for (const auto &[button, name] : buttonPictures)
        button->setIcon(dm.Picture(QString::fromLatin1(name)));
}

void TFormZones::FormCreate()
{
    // The root is the tree's only top-level row, and expanding it shows the first level of zones.
    TreeViewZones->expand(m_model->IndexOf(&m_tree.Root()));
}

void TFormZones::FormClose()
{
    // Nothing may write into a node while the dialog is closed; the next selection sets
    // CurrentNode again.
    CurrentNode = nullptr;
}

// Ok, Cancel and Esc all end in done through accept or reject, so FormClose runs on each of them
// before the dialog closes.
void TFormZones::done(int result)
{
    FormClose();
    QDialog::done(result);
}

void TFormZones::LoadZones(const XmlDocument &zones)
{
    // Cleared before the reset, so that no signal raised while the old tree is replaced writes
    // into one of its nodes.
    CurrentNode = nullptr;
    // LoadZoneTree runs inside the model's reset. If it throws, the reset is still ended and the
    // exception leaves LoadZones before the expand below.
    m_model->Rebuild([&] { LoadZoneTree(m_tree, zones); });
    TreeViewZones->expand(m_model->IndexOf(&m_tree.Root()));
    // Qt forgets the selection when the tree is rebuilt; a tree whose selected node
    // is deleted selects the root instead. Selecting fills the fields; with nothing
    // selected yet they are left as they are.
    if (m_selectionMade)
        SelectNode(&m_tree.Root());
}

void TFormZones::SaveZones(XmlDocument &zones) const
{
    SaveZoneTree(zones, m_tree);
}

TZoneNode *TFormZones::SelectedNode() const
{
    // Single selection and one column give at most one selected index.
    const QModelIndexList selected = TreeViewZones->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : m_model->NodeAt(selected.first());
}

void TFormZones::SelectNode(const TZoneNode *node)
{
    const QModelIndex index = m_model->IndexOf(node);
    // When this changes the selection, selectionChanged runs TreeViewZonesChange, which fills the
    // fields from the node.
    TreeViewZones->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    // Also expands the parents, as selecting a node in a tree does.
    TreeViewZones->scrollTo(index);
}

void TFormZones::TreeViewZonesChange()
{
    TZoneNode *node = SelectedNode();
    // An empty selection leaves both the fields and CurrentNode as they are.
    if (!node)
        return;
    m_selectionMade = true;
    // The root's inherit has no meaning: it stays as loaded.
    CheckBoxInherit->setVisible(node->Parent() != nullptr);
    // Cleared while filling, because setChecked and SetText raise toggled and textChanged;
    // RichEditServersChange then returns early instead of writing these values back or making a
    // record for a node that has none.
    CurrentNode = nullptr;
    // A node without a record shows as inheriting, with no servers; its record is only made when
    // the user edits one of the fields.
    CheckBoxInherit->setChecked(!node->Zone || node->Zone->Inherit);
    RichEditServers->SetText(node->Zone ? node->Zone->Servers : QString());
    CurrentNode = node;
}

void TFormZones::RichEditServersChange()
{
    if (!CurrentNode)
        return;
    // The first edit of a node without a record creates one. Both fields are then stored together,
    // so the flag and the text always come from the controls as they stand.
    if (!CurrentNode->Zone)
        CurrentNode->Zone = std::make_unique<TWhoisZone>();
    CurrentNode->Zone->Inherit = CheckBoxInherit->isChecked();
    CurrentNode->Zone->Servers = RichEditServers->Text();
    // Refreshes the node's pictures, which depend on its record.
    m_model->NodeChanged(*CurrentNode);
}

void TFormZones::PngBitBtnAddClick()
{
    TZoneNode *parent = SelectedNode();
    if (!parent)
        return;
    // The new zone goes under the selected node, the root included, with the text "." at its
    // sorted row.
    TZoneNode &added = m_model->AddChild(*parent, QStringLiteral("."));
    added.Zone = std::make_unique<TWhoisZone>();
    // Selecting makes the new node CurrentNode and fills the fields from its fresh record; the
    // in-place editor then opens on its name.
    SelectNode(&added);
    m_model->NodeChanged(added);
    PngBitBtnEditClick();
}

void TFormZones::PngBitBtnEditClick()
{
    TZoneNode *node = SelectedNode();
    // The root has no parent and is never renamed, which matches its flags in the model.
    if (!node || !node->Parent())
        return;
    // The view takes the focus first, so the editor opens in it even when a button had the focus.
    TreeViewZones->setFocus();
    TreeViewZones->edit(m_model->IndexOf(node));
}

void TFormZones::PngBitBtnDeleteClick()
{
    TZoneNode *node = SelectedNode();
    if (!node || !node->Parent())
        return;
    // The selection moves on as a tree moves it: next sibling, else previous, else parent.
    TZoneNode *parent = node->Parent();
    // For example, with children a, b and c, deleting b (row 1) selects c, deleting c (row 2)
    // selects b, and deleting an only child selects the parent. The target is picked before the
    // delete changes the rows.
    const int row = node->Row();
    const TZoneNode *next = row + 1 < parent->ChildCount() ? parent->Child(row + 1)
                            : row > 0                      ? parent->Child(row - 1)
                                                           : parent;
    // Cleared so that nothing writes into the node being deleted while its row is removed.
    CurrentNode = nullptr;
    m_model->Delete(*node);
    SelectNode(next);
}

bool TFormZones::TreeViewZonesKeyDown(int key)
{
    // The tree's own edit triggers leave out F2, so the key opens only this one editor.
    if (key == Qt::Key_F2)
        PngBitBtnEditClick();
    // The key goes on to the tree either way.
    return false;
}

bool TFormZones::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == TreeViewZones && event->type() == QEvent::KeyPress) {
        bool handled = false;
        // handled stays false unless the handler returns, so by default the key is passed on.
        Guarded([&] { handled = TreeViewZonesKeyDown(static_cast<QKeyEvent *>(event)->key()); });
        return handled;
    }
    // Every other event, and every other watched object, goes to the default filter.
    return QDialog::eventFilter(watched, event);
}
