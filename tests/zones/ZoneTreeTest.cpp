#include "store/XmlDocument.h"
#include "zones/ZoneTree.h"
#include "zones/ZoneTreeDocument.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

QStringList ChildTexts(const TZoneNode &node)
{
    QStringList texts;
    for (int row = 0; row < node.ChildCount(); ++row)
        texts << node.Child(row)->Text;
    return texts;
}

// The shipped file is in the order and layout the editor writes: loading it into the
// tree and writing it back changes no byte.
TEST(ZoneTree, ShippedZonesComeBackUnchanged)
{
    const QString shipped = QStringLiteral(NAMEPROBE_SOURCE_DATA_DIR "/zones.xml");
    XmlDocument zones;
    ASSERT_TRUE(LoadDocumentFromFile(zones, shipped, "zones"));
    TZoneTree tree;
    LoadZoneTree(tree, zones);
    EXPECT_GT(tree.Root().ChildCount(), 1400);
    SaveZoneTree(zones, tree);

    TempFolder folder;
    ASSERT_TRUE(SaveDocument(&zones, folder.Path("zones.xml")));
    QFile file(shipped);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(folder.Read("zones.xml") == file.readAll());
}

// The view moves a renamed row to where RowAfterRename says; both must agree.
TEST(ZoneTree, RenameKeepsSiblingsSortedWhereRowAfterRenameSays)
{
    const struct
    {
        const char *from;
        const char *to;
        int row;
        QStringList order;
    } cases[] = {
        {".b", ".e", 2, {".d", ".d", ".e", ".f"}},
        {".f", ".a", 0, {".a", ".b", ".d", ".d"}},
        {".f", ".d", 3, {".b", ".d", ".d", ".d"}}, // after the siblings of the same name
        {".b", ".b", 0, {".b", ".d", ".d", ".f"}},
        {".b", "", 0, {"", ".d", ".d", ".f"}},
        {".b", ".Z", 0, {".Z", ".d", ".d", ".f"}}, // code unit order: capitals first
    };
    for (const auto &c : cases) {
        TZoneTree tree;
        for (const char *text : {".d", ".b", ".f", ".d"})
            tree.AddChild(tree.Root(), text);
        ASSERT_EQ(ChildTexts(tree.Root()), (QStringList{".b", ".d", ".d", ".f"}));
        TZoneNode *node = nullptr;
        for (int row = 0; row < tree.Root().ChildCount(); ++row)
            if (tree.Root().Child(row)->Text == c.from)
                node = tree.Root().Child(row);
        EXPECT_EQ(TZoneTree::RowAfterRename(*node, c.to), c.row) << c.from << " -> " << c.to;
        tree.Rename(*node, c.to);
        EXPECT_EQ(node->Row(), c.row) << c.from << " -> " << c.to;
        EXPECT_EQ(ChildTexts(tree.Root()), c.order) << c.from << " -> " << c.to;
    }
}

TEST(ZoneTree, ServersWithoutTextAreOnlyBlanksAndControls)
{
    const struct
    {
        const char16_t *servers;
        bool hasText;
    } cases[] = {
        {u"", false},         {u" ", false},       {u"\r\n\t\r", false}, {u"\u00a0\u2028", false},
        {u"\x01\x7f", false}, {u"whois.a", true},  {u" \r\nwhois.a", true}, {u"-", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(HasServerText(QString::fromUtf16(c.servers)), c.hasText) << QString::fromUtf16(c.servers).toStdString();
}

// A hand-edited file may nest far deeper than a recursive walk has stack for.
TEST(ZoneTree, DeepNestingLoadsSavesAndGoesAway)
{
    constexpr int Depth = 200000;
    XmlDocument zones;
    ASSERT_TRUE(CreateDocument(zones, "zones"));
    pugi::xml_node element = zones.DocumentElement();
    for (int level = 0; level < Depth; ++level) {
        element = element.append_child("item");
        element.append_attribute("name") = ".z";
    }
    {
        TZoneTree tree;
        LoadZoneTree(tree, zones);
        // Without layout text the document stays linear in the depth.
        zones.AutoIndent = false;
        SaveZoneTree(zones, tree);
    }
    int depth = 0;
    for (pugi::xml_node item = zones.DocumentElement().child("item"); item; item = item.child("item"))
        ++depth;
    EXPECT_EQ(depth, Depth);
    // Replaced once more: the old deep content has to go as well.
    TZoneTree empty;
    SaveZoneTree(zones, empty);
    EXPECT_FALSE(zones.DocumentElement().first_child());
    TempFolder folder;
    EXPECT_TRUE(SaveDocument(&zones, folder.Path("zones.xml")));
}

} // namespace
