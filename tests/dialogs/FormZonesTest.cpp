/*
 * Tests the zones editor opened through Edit > Zones: adding, renaming and deleting zones in its
 * tree, typing server lists and switching inherit, and what Ok, Cancel and Esc leave in the shared
 * zones document and in zones.xml. The fixture makes a temporary folder the working directory, so
 * the relative zones.xml resolves there, and Open queues a zero-time body that runs inside the
 * modal loop the menu action starts. Helpers find nodes by text, click them in the view and type
 * names into the in-place editor, while Image and StateImage read the picture names the model
 * gives a node. Results are checked by comparing the written file byte for byte with a fresh save
 * of the document.
 */
#include "app/FormMain.h"
#include "app/ImageModule.h"
#include "dialogs/FormZones.h"
#include "zones/ZoneResolution.h"
#include "app/GuiFixture.h"
#include "TempFolder.h"

#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Every expected file starts with this declaration; the editor's own output follows it with CR LF.
const QByteArray Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The editor opened from the menu as the user opens it, in a temporary program folder.
class FormZonesTest : public GuiFixture
{
protected:
    void SetUp() override
    {
        GuiFixture::SetUp();
        m_previousFolder = QDir::currentPath();
        // UseZonesFile and the editor both name zones.xml without a folder, so the working
        // directory must change before anything loads or saves.
        ASSERT_TRUE(QDir::setCurrent(Folder.Path(QStringLiteral("."))));
        Main = std::make_unique<TFormMain>();
        // Main is the parent, so the editor goes when TearDown resets Main.
        Editor = new TFormZones(Main.get());
        // Dm is declared before Main and so outlives the editor that uses its pictures.
        Editor->BindPictures(Dm);
        // The global is cleared in TearDown before Main frees the editor, so it never points at a
        // freed editor.
        FormZones = Editor;
    }

    void TearDown() override
    {
        FormZones = nullptr;
        Main.reset();
        QDir::setCurrent(m_previousFolder);
        GuiFixture::TearDown();
    }

    // The zones file in the program folder, and the document loaded from it.
    void UseZonesFile(const QByteArray &bytes)
    {
        // The file is written first because the document is loaded from that same relative path;
        // the load fails unless the root element is zones.
        Folder.Write(QStringLiteral("zones.xml"), bytes);
        ASSERT_TRUE(LoadDocumentFromFile(*ZonesDocument, QStringLiteral("zones.xml"), QStringLiteral("zones")));
    }

    // Edit > Zones; body runs while the editor is shown modally and should close it.
    // False when the editor did not open.
    bool Open(const std::function<void()> &body)
    {
        bool opened = false;
        QTimer timer;
        timer.setSingleShot(true);
        // The editor is the context object, and the lambda captures by reference, which holds
        // because the timer lives only in this call.
        QObject::connect(&timer, &QTimer::timeout, Editor, [&] {
            // Taken before body runs, so it records whether the editor was shown when the modal
            // loop fired the timer.
            opened = Editor->isVisible();
            body();
            // An editor left open counts as a failure and is rejected so the menu action can
            // return.
            if (Editor->isVisible()) {
                ADD_FAILURE() << "the editor was left open";
                Editor->reject();
            }
        });
        // A zero interval fires on the next pass of an event loop, here the editor's modal loop
        // once the trigger starts it.
        timer.start(0);
        Main->Zones1->trigger();
        // When the editor does not show, opened stays false.
        return opened;
    }

    TZoneNode *Node(const QString &text) const
    {
        // Depth-first search from the tree root; children are pushed last row first so they pop in
        // row order, and the first node with matching text wins, or nullptr when none matches.
        // Node(QString()) finds the root itself, whose only child is /.
        std::vector<TZoneNode *> pending{&Editor->Tree().Root()};
        while (!pending.empty()) {
            TZoneNode *node = pending.back();
            pending.pop_back();
            if (node->Text == text)
                return node;
            for (int row = node->ChildCount() - 1; row >= 0; --row)
                pending.push_back(node->Child(row));
        }
        return nullptr;
    }

    QStringList ChildTexts(const QString &text) const
    {
        QStringList texts;
        // Rows are read through the model, so the texts come in the order the view shows, for
        // example sorted after a rename.
        const QModelIndex parent = Editor->Model().IndexOf(Node(text));
        for (int row = 0; row < Editor->Model().rowCount(parent); ++row)
            texts << Editor->Model().index(row, 0, parent).data().toString();
        return texts;
    }

    void Click(const QString &text)
    {
        const QModelIndex index = Editor->Model().IndexOf(Node(text));
        ASSERT_TRUE(index.isValid()) << qPrintable(text);
        // Scrolling first makes visualRect fall inside the viewport, so the click lands on the
        // row.
        Editor->TreeViewZones->scrollTo(index);
        QTest::mouseClick(Editor->TreeViewZones->viewport(), Qt::LeftButton, {},
                          Editor->TreeViewZones->visualRect(index).center());
        // Fails the test when the click did not select that node.
        ASSERT_EQ(Editor->SelectedNode(), Node(text));
    }

    QLineEdit *InPlaceEditor() const
    {
        // The view's line edit lives under its viewport; the first visible one is the open
        // in-place editor, and nullptr means no edit is open.
        for (QLineEdit *edit : Editor->TreeViewZones->viewport()->findChildren<QLineEdit *>())
            if (edit->isVisible())
                return edit;
        return nullptr;
    }

    void TypeName(const QString &name)
    {
        QLineEdit *edit = InPlaceEditor();
        ASSERT_NE(edit, nullptr);
        // The whole old text must be selected so the typed name replaces it.
        EXPECT_EQ(edit->selectedText(), edit->text()) << "the old name is replaced by typing";
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
        // The item view takes the name on its next turn.
        QCoreApplication::processEvents();
        // No editor left means the name was committed, not still being edited.
        ASSERT_EQ(InPlaceEditor(), nullptr);
    }

    // Replaces the servers text as typed, Return starting a new line.
    void TypeServers(const QStringList &lines)
    {
        // Select all and Delete empty the box, so the lines replace the old text; {""} leaves it
        // empty, while {"  ", ""} gives two spaces and an empty second line.
        Editor->RichEditServers->selectAll();
        QTest::keyClick(Editor->RichEditServers, Qt::Key_Delete);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Return goes only between lines, never after the last.
            if (i > 0)
                QTest::keyClick(Editor->RichEditServers, Qt::Key_Return);
            QTest::keyClicks(Editor->RichEditServers, lines[i]);
        }
    }

    QString Image(const QString &text) const
    {
        // The model reports picture names: database or database_error for whether servers are set.
        return Editor->Model().IndexOf(Node(text)).data(TZoneTreeModel::NodeImageRole).toString();
    }

    QString StateImage(const QString &text) const
    {
        // The link picture marks an inheriting zone, and an empty string marks one that does not
        // inherit.
        return Editor->Model().IndexOf(Node(text)).data(TZoneTreeModel::StateImageRole).toString();
    }

    QByteArray DocumentBytes() const
    {
        const QString copy = Folder.Path(QStringLiteral("copy.xml"));
        // Saving the in-memory document to another file gives bytes in the same format as
        // zones.xml; an empty array means the save failed.
        return SaveDocument(ZonesDocument.get(), copy) ? Folder.Read(QStringLiteral("copy.xml")) : QByteArray();
    }

    TempFolder Folder;
    TDM Dm;
    std::unique_ptr<TFormMain> Main;
    TFormZones *Editor = nullptr;

private:
    QString m_previousFolder;
};

TEST_F(FormZonesTest, AddRenameAndFillZonesThenOkWritesDocumentAndFile)
{
    // Kept to show that Ok raises the document revision.
    const quint64 revision = ZonesDocument->Revision;
    ASSERT_TRUE(Open([&] {
        // With no zones.xml written, the tree holds only /, which inherits and, having no servers,
        // shows database_error.
        EXPECT_EQ(ChildTexts(QString()), QStringList{"/"});
        EXPECT_EQ(ChildTexts("/"), QStringList());
        EXPECT_EQ(StateImage("/"), "link");
        EXPECT_EQ(Image("/"), "database_error");
        EXPECT_FALSE(Editor->Model().IndexOf(Node("/")).data(Qt::DecorationRole).value<QIcon>().isNull());

        Click("/");
        // Add with / selected puts a new child under it and opens the name editor at once.
        Editor->PngBitBtnAdd->click();
        TypeName(".zz");
        // Enter confirmed the name and nothing else: the editor stays open.
        QTest::keyClick(Editor->TreeViewZones, Qt::Key_Return);
        EXPECT_TRUE(Editor->isVisible());

        Click("/");
        Editor->PngBitBtnAdd->click();
        TypeName(".yy");
        // Shift+F2 renames the current item, here the new .yy.
        QTest::keyClick(Editor->TreeViewZones, Qt::Key_F2, Qt::ShiftModifier);
        TypeName(".aa");
        // .aa comes before .zz though added after it: the list is kept sorted by text.
        EXPECT_EQ(ChildTexts("/"), (QStringList{".aa", ".zz"}));

        // The editor's current node follows the renamed zone, so the servers and check box below
        // apply to .aa.
        EXPECT_EQ(Editor->CurrentNode, Node(".aa"));
        TypeServers({"whois.aa.example", "backup.aa.example"});
        Editor->CheckBoxInherit->click();
        // Servers make the picture database at once, and turning inherit off clears the link.
        EXPECT_EQ(Image(".aa"), "database");
        EXPECT_EQ(StateImage(".aa"), "");
        Editor->PngBitBtnOk->click();
    }));

    // On Ok the editor writes CR LF line ends, one tab per level, attributes in the order name,
    // inherit, servers for nodes that lacked them, and the server lines joined with an encoded CR
    // LF.
    const QByteArray expected = Declaration + "\r\n<zones name=\"/\" inherit=\"true\" servers=\"\">\r\n"
                                              "\t<item name=\".aa\" inherit=\"false\" "
                                              "servers=\"whois.aa.example&#13;&#10;backup.aa.example\"/>\r\n"
                                              "\t<item name=\".zz\" inherit=\"true\" servers=\"\"/>\r\n</zones>";
    EXPECT_EQ(Folder.Read("zones.xml"), expected);
    EXPECT_EQ(DocumentBytes(), expected);
    EXPECT_GT(ZonesDocument->Revision, revision);
    // A name under .aa resolves to the first of its two server lines.
    EXPECT_EQ(ResolveWhoisServer(*ZonesDocument, "example.aa"), "whois.aa.example");
    // Closing the editor clears its current node.
    EXPECT_EQ(Editor->CurrentNode, nullptr);
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join("\n"));
}

TEST_F(FormZonesTest, CancelAndEscLeaveDocumentAndFileUntouched)
{
    const QByteArray file = Declaration + "\r\n<zones name=\"/\" servers=\"whois.iana.org\">"
                                          "<item name=\".com\" inherit=\"false\" servers=\"whois.verisign-grs.com\"/>"
                                          "<item name=\".net\" inherit=\"false\" servers=\"whois.verisign-grs.com\"/>"
                                          "</zones>";
    UseZonesFile(file);
    // A save of the document before any edit, to compare with after each ending.
    const QByteArray document = DocumentBytes();
    // Edits servers, adds a zone and deletes one, all of which an ending without Ok must undo.
    const auto change = [&] {
        Click(".com");
        TypeServers({"changed.example"});
        Editor->PngBitBtnAdd->click();
        TypeName(".new");
        Click(".net");
        Editor->PngBitBtnDelete->click();
    };
    // Run at each reopening: .com again has the old servers and no child, and .net is back.
    const auto showsTheDocument = [&] {
        EXPECT_EQ(ChildTexts("/"), (QStringList{".com", ".net"}));
        EXPECT_EQ(ChildTexts(".com"), QStringList());
        Click(".com");
        EXPECT_EQ(Editor->RichEditServers->Text(), "whois.verisign-grs.com");
    };

    ASSERT_TRUE(Open([&] {
        change();
        Editor->PngBitBtnCancel->click();
    }));
    EXPECT_EQ(Folder.Read("zones.xml"), file);
    EXPECT_EQ(DocumentBytes(), document);

    ASSERT_TRUE(Open([&] {
        showsTheDocument();
        change();
        // Esc sent to the tree view still ends the editor without writing.
        QTest::keyClick(Editor->TreeViewZones, Qt::Key_Escape);
    }));
    EXPECT_EQ(Folder.Read("zones.xml"), file);
    EXPECT_EQ(DocumentBytes(), document);
    ASSERT_TRUE(Open([&] {
        showsTheDocument();
        Editor->reject();
    }));
    EXPECT_TRUE(Errors.isEmpty()) << qPrintable(Errors.join("\n"));
}

TEST_F(FormZonesTest, PicturesFollowServersAndInheritAtOnce)
{
    // Inherit missing, 1 or true links; false, FALSE or 0 does not, so the check ignores case.
    // Servers holding only spaces, CR, LF, tab or a no-break space count as none; a leading LF
    // before a name does not.
    UseZonesFile(Declaration + "<zones name=\"/\" servers=\"whois.iana.org\">"
                               "<item name=\".a\" servers=\"whois.a\"/>"
                               "<item name=\".b\" inherit=\"false\" servers=\"whois.b\"/>"
                               "<item name=\".c\" inherit=\"FALSE\"/>"
                               "<item name=\".d\" inherit=\"0\" servers=\"\"/>"
                               "<item name=\".e\" inherit=\"1\" servers=\" &#13;&#10;&#9;&#13; \"/>"
                               "<item name=\".f\" servers=\"&#10;whois.f\"/>"
                               "<item name=\".g\" inherit=\"true\" servers=\"&#160;\"/>"
                               "</zones>");
    ASSERT_TRUE(Open([&] {
        const struct
        {
            const char *zone;
            const char *image;
            const char *stateImage;
        } cases[] = {
            {".a", "database", "link"},        {".b", "database", ""},
            {".c", "database_error", ""},      {".d", "database_error", ""},
            {".e", "database_error", "link"},  {".f", "database", "link"},
            {".g", "database_error", "link"},
        };
        for (const auto &c : cases) {
            EXPECT_EQ(Image(c.zone), c.image) << c.zone;
            EXPECT_EQ(StateImage(c.zone), c.stateImage) << c.zone;
        }

        Click(".b");
        // The picture changes while typing, without Ok.
        TypeServers({""});
        EXPECT_EQ(Image(".b"), "database_error");
        TypeServers({"  ", ""});
        EXPECT_EQ(Image(".b"), "database_error") << "blank lines are no servers";
        TypeServers({"whois.b"});
        EXPECT_EQ(Image(".b"), "database");

        Click(".a");
        Editor->CheckBoxInherit->click();
        EXPECT_EQ(StateImage(".a"), "");
        Editor->CheckBoxInherit->click();
        EXPECT_EQ(StateImage(".a"), "link");

        // Only the check box changes: the servers text goes back exactly as it came.
        for (const char *zone : {".e", ".f"}) {
            Click(zone);
            Editor->CheckBoxInherit->click();
        }
        Editor->PngBitBtnOk->click();
    }));
    const QByteArray saved = Folder.Read("zones.xml");
    // The .e servers come back as they were read, the tab now written as &#09;, and only inherit
    // is rewritten.
    EXPECT_TRUE(saved.contains("<item name=\".e\" inherit=\"false\" servers=\" &#13;&#10;&#09;&#13; \"/>")) << saved.data();
    EXPECT_TRUE(saved.contains("<item name=\".f\" inherit=\"false\" servers=\"&#10;whois.f\"/>")) << saved.data();
    // .b ends with the servers it started with after the empty and blank rounds.
    EXPECT_TRUE(saved.contains("<item name=\".b\" inherit=\"false\" servers=\"whois.b\"/>")) << saved.data();
}

TEST_F(FormZonesTest, DeleteTakesTheSubtreeAndSelectsANeighbour)
{
    // .com holds a child that has its own child, so deleting .com must take both levels.
    UseZonesFile(Declaration + "<zones name=\"/\" servers=\"whois.iana.org\">"
                               "<item name=\".com\" servers=\"c\"><item name=\".co.com\"><item name=\".x.co.com\"/></item></item>"
                               "<item name=\".net\" inherit=\"false\" servers=\"whois.net\"/>"
                               "<item name=\".org\" servers=\"o\"/>"
                               "</zones>");
    ASSERT_TRUE(Open([&] {
        Click(".com");
        // After deleting .com the next sibling .net is selected, and the servers box and check box
        // show it.
        Editor->PngBitBtnDelete->click();
        EXPECT_EQ(ChildTexts("/"), (QStringList{".net", ".org"}));
        EXPECT_EQ(Node(".x.co.com"), nullptr);
        EXPECT_EQ(Editor->SelectedNode(), Node(".net"));
        EXPECT_EQ(Editor->CurrentNode, Node(".net"));
        EXPECT_EQ(Editor->RichEditServers->Text(), "whois.net");
        EXPECT_FALSE(Editor->CheckBoxInherit->isChecked());

        Click(".org");
        // Deleting the last child selects the one before it.
        Editor->PngBitBtnDelete->click();
        EXPECT_EQ(Editor->SelectedNode(), Node(".net"));
        // Deleting the only child left selects its parent, /.
        Editor->PngBitBtnDelete->click();
        EXPECT_EQ(Editor->SelectedNode(), Node("/"));
        EXPECT_TRUE(Editor->CheckBoxInherit->isHidden());
        Editor->PngBitBtnOk->click();
    }));
    // / with no children is written self-closed, its own attributes kept in their order and the
    // missing inherit added last.
    EXPECT_EQ(Folder.Read("zones.xml"),
              Declaration + "\r\n<zones name=\"/\" servers=\"whois.iana.org\" inherit=\"true\"/>");
}

TEST_F(FormZonesTest, OkDropsOtherElementsAndUnnamedItems)
{
    // The comment, the other and note elements, the text and the unnamed item with its child all
    // go on Ok; named items are kept with default inherit and servers added.
    UseZonesFile(Declaration + "<zones name=\"/\" inherit=\"true\" servers=\"whois.iana.org\"><!-- note -->"
                               "<other name=\".o\" servers=\"x\"/>"
                               "<item servers=\"nameless\"><item name=\".hidden\"/></item>"
                               "<item name=\".kept\" inherit=\"false\" servers=\"k\">"
                               "<note name=\".n\"/><item name=\".sub.kept\"/></item>text</zones>");
    ASSERT_TRUE(Open([&] { Editor->PngBitBtnOk->click(); }));
    EXPECT_EQ(Folder.Read("zones.xml"),
              Declaration + "\r\n<zones name=\"/\" inherit=\"true\" servers=\"whois.iana.org\">\r\n"
                            "\t<item name=\".kept\" inherit=\"false\" servers=\"k\">\r\n"
                            "\t\t<item name=\".sub.kept\" inherit=\"true\" servers=\"\"/>\r\n"
                            "\t</item>\r\n</zones>");
}

TEST_F(FormZonesTest, ZonesAreSortedByTextAfterOk)
{
    UseZonesFile(Declaration + "<zones name=\"/\" servers=\"whois.iana.org\">"
                               "<item name=\".net\"/>"
                               "<item name=\".com\"><item name=\".z.com\"/><item name=\".a.com\"/></item>"
                               "<item name=\".biz\"/><item name=\".Org\"/></zones>");
    ASSERT_TRUE(Open([&] {
        // Sorting compares by character code, so .Org comes before .biz.
        EXPECT_EQ(ChildTexts("/"), (QStringList{".Org", ".biz", ".com", ".net"}));
        Click(".biz");
        Editor->PngBitBtnEdit->click();
        TypeName(".zzz");
        EXPECT_EQ(ChildTexts("/"), (QStringList{".Org", ".com", ".net", ".zzz"}));
        Editor->PngBitBtnOk->click();
    }));
    const QByteArray saved = Folder.Read("zones.xml");
    QStringList order;
    // Takes the value of each name attribute in line order; 6 skips name=" to reach the value.
    for (const QByteArray &line : saved.split('\n'))
        if (const qsizetype at = line.indexOf("name=\""); at >= 0)
            order << QString::fromUtf8(line.mid(at + 6, line.indexOf('"', at + 6) - at - 6));
    // Children of .com are written sorted as well.
    EXPECT_EQ(order, (QStringList{"/", ".Org", ".com", ".a.com", ".z.com", ".net", ".zzz"}));
}

TEST_F(FormZonesTest, AddWithNothingSelectedDoesNothing)
{
    UseZonesFile(Declaration + "<zones name=\"/\"><item name=\".com\"/></zones>");
    ASSERT_TRUE(Open([&] {
        // Asserted first, since Add acts on the selection.
        ASSERT_EQ(Editor->SelectedNode(), nullptr);
        Editor->PngBitBtnAdd->click();
        EXPECT_EQ(ChildTexts("/"), QStringList{".com"});
        EXPECT_EQ(InPlaceEditor(), nullptr);
        Editor->reject();
    }));
}

TEST_F(FormZonesTest, RootCannotBeEditedOrDeleted)
{
    UseZonesFile(Declaration + "<zones name=\"/\"><item name=\".com\"/></zones>");
    ASSERT_TRUE(Open([&] {
        Click("/");
        EXPECT_TRUE(Editor->CheckBoxInherit->isHidden());
        // Edit, F2 and Delete all leave the root alone.
        Editor->PngBitBtnEdit->click();
        EXPECT_EQ(InPlaceEditor(), nullptr);
        QTest::keyClick(Editor->TreeViewZones, Qt::Key_F2);
        EXPECT_EQ(InPlaceEditor(), nullptr);
        Editor->PngBitBtnDelete->click();
        EXPECT_EQ(ChildTexts(QString()), QStringList{"/"});
        EXPECT_EQ(ChildTexts("/"), QStringList{".com"});
        // Nor by a click on the selected root.
        EXPECT_FALSE(Editor->Model().flags(Editor->Model().IndexOf(Node("/"))) & Qt::ItemIsEditable);

        Click(".com");
        // A child zone shows the inherit box and can be edited in place.
        EXPECT_FALSE(Editor->CheckBoxInherit->isHidden());
        EXPECT_TRUE(Editor->Model().flags(Editor->Model().IndexOf(Node(".com"))) & Qt::ItemIsEditable);
        Editor->reject();
    }));
}

TEST_F(FormZonesTest, NonBooleanInheritKeepsTheEditorClosed)
{
    UseZonesFile(Declaration + "<zones name=\"/\"><item name=\".a\"/><item name=\".b\" inherit=\"maybe\"/></zones>");
    // A non-boolean inherit reports exactly one error and the editor never shows, so the body
    // never runs.
    EXPECT_FALSE(Open([] {}));
    EXPECT_EQ(Errors, QStringList{"'maybe' is not a valid boolean value"});

    UseZonesFile(Declaration + "<zones name=\"/\"><item name=\".a\" inherit=\"false\"/></zones>");
    // A valid file opens again in the same test.
    EXPECT_TRUE(Open([&] {
        EXPECT_EQ(ChildTexts("/"), QStringList{".a"});
        Editor->reject();
    }));
}

TEST_F(FormZonesTest, UnwritableZonesFileIsReported)
{
    // A folder in the file's place cannot be replaced, not even by root.
    ASSERT_TRUE(QDir(Folder.Path(".")).mkdir("zones.xml"));
    ASSERT_TRUE(Open([&] {
        Click("/");
        Editor->PngBitBtnAdd->click();
        TypeName(".kept");
        Editor->PngBitBtnOk->click();
    }));
    // Exactly one error is reported, and the folder stays.
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_TRUE(Errors.first().startsWith("Cannot write file \"zones.xml\"")) << qPrintable(Errors.first());
    EXPECT_TRUE(QFileInfo(Folder.Path("zones.xml")).isDir());
    // The document keeps the new zone though the file was not written.
    EXPECT_FALSE(FindZone(*ZonesDocument, ".kept").empty()) << "the document keeps the new zones";
}

} // namespace
