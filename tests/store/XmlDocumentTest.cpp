/*
 * Exercises XmlDocument's value store and its save and load round trips. Values are addressed by
 * slash-separated element paths under the root. SetValue creates missing elements in call order,
 * and GetValue leaves the caller's default untouched when nothing usable is there. Both throw
 * EDocumentError for a missing document, a bad path or an element without a single text node.
 * Saves are compared byte for byte, and the round-trip tests cover text that a reader would
 * otherwise alter, source tracking between files and text, and failed saves leaving the earlier
 * file intact.
 */
#include "store/SettingsKeys.h"
#include "store/XmlDocument.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

const QString Settings = QStringLiteral("settings");

// If creation fails, the EXPECT marks the current test as failed; the document is still returned
// by value.
XmlDocument FreshDocument()
{
    XmlDocument document;
    EXPECT_TRUE(CreateDocument(document, Settings));
    return document;
}

// The marker survives only when GetValue finds nothing, which makes absent and empty values
// visible in comparisons.
QString ValueOf(const XmlDocument &document, const QString &path)
{
    QString value = QStringLiteral("<default>");
    GetValue(document, path, value);
    return value;
}

TEST(XmlDocument, FreshSettingsWithGeometryIsWrittenByteExact)
{
    TempFolder folder;
    XmlDocument document = FreshDocument();
    SetValue(document, SettingsKeys::WindowX, qint32(10));
    SetValue(document, SettingsKeys::WindowY, qint32(-5));
    SetValue(document, SettingsKeys::WindowW, qint32(657));
    SetValue(document, SettingsKeys::WindowH, qint32(420));
    // The four geometry keys share one Window element, in the order they were set, with tab
    // indentation, CRLF between lines and nothing after the closing root tag.
    ASSERT_TRUE(SaveDocument(&document, folder.Path(QStringLiteral("settings.xml"))));

    EXPECT_EQ(folder.Read(QStringLiteral("settings.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                         "<settings>\r\n"
                         "\t<Window>\r\n"
                         "\t\t<X>10</X>\r\n"
                         "\t\t<Y>-5</Y>\r\n"
                         "\t\t<W>657</W>\r\n"
                         "\t\t<H>420</H>\r\n"
                         "\t</Window>\r\n"
                         "</settings>"));
}

TEST(XmlDocument, LoadedFileLosesLayoutAndAppendsFollowTheLastSibling)
{
    TempFolder folder;
    folder.Write(QStringLiteral("in.xml"),
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<settings>\r\n\t<A>1</A>\r\n</settings>\r\n");
    XmlDocument document;
    ASSERT_TRUE(LoadDocumentFromFile(document, folder.Path(QStringLiteral("in.xml")), Settings));
    SetValue(document, QStringLiteral("B"), QStringLiteral("2"));
    ASSERT_TRUE(SaveDocument(&document, folder.Path(QStringLiteral("out.xml"))));
    // Whitespace-only text from the file is not kept, so A follows <settings> directly. The
    // appended B gets a tab before it and CRLF after it, which explains the uneven layout expected
    // here.
    EXPECT_EQ(folder.Read(QStringLiteral("out.xml")),
              QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<settings><A>1</A>\t<B>2</B>\r\n</settings>"));
}

TEST(XmlDocument, PathsCreateInOrderAndReadsLeaveTheDefault)
{
    XmlDocument document = FreshDocument();
    bool autoScroll = true;
    // A missing path makes GetValue return false and leaves the default as it was.
    EXPECT_FALSE(GetValue(document, SettingsKeys::AutoScroll, autoScroll));
    EXPECT_TRUE(autoScroll);

    SetValue(document, SettingsKeys::AutoScroll, false);
    SetValue(document, SettingsKeys::Updates, qint32(-1));
    // 1 shifted left by 40 is 1099511627776, which does not fit in 32 bits and so checks that
    // 64-bit values are written in full.
    SetValue(document, SettingsKeys::LastUpdated, qint64(1LL << 40));
    EXPECT_EQ(ValueOf(document, SettingsKeys::AutoScroll), QStringLiteral("false"));
    EXPECT_EQ(ValueOf(document, SettingsKeys::Updates), QStringLiteral("-1"));
    EXPECT_EQ(ValueOf(document, SettingsKeys::LastUpdated), QStringLiteral("1099511627776"));

    // Elements appear in the order SetValue first created them.
    const pugi::xml_node settings = document.DocumentElement().child("Settings");
    EXPECT_STREQ(settings.find_child([](pugi::xml_node n) { return n.type() == pugi::node_element; }).name(),
                 "AutoScroll");
    EXPECT_STREQ(document.DocumentElement().last_child().previous_sibling().name(), "Data");

    // Letter case names other elements; an empty text reads as absent.
    EXPECT_EQ(ValueOf(document, QStringLiteral("settings/autoscroll")), QStringLiteral("<default>"));
    // A null string is stored as empty text, which GetValue treats as absent, so the default
    // stays.
    SetValue(document, SettingsKeys::BugReportName, QString());
    EXPECT_EQ(ValueOf(document, SettingsKeys::BugReportName), QStringLiteral("<default>"));
    // A trailing "/" adds no segment.
    EXPECT_EQ(ValueOf(document, QStringLiteral("Settings/Updates/")), QStringLiteral("-1"));
}

TEST(XmlDocument, FirstElementOfANameWinsForReadAndWrite)
{
    XmlDocument document;
    ASSERT_TRUE(LoadDocumentFromText(document, QStringLiteral("<settings><K>first</K><K>second</K></settings>"),
                                     Settings));
    EXPECT_EQ(ValueOf(document, QStringLiteral("K")), QStringLiteral("first"));
    // With two K elements, both the read and the write go to the first; the second keeps its text.
    SetValue(document, QStringLiteral("K"), QStringLiteral("new"));
    EXPECT_STREQ(document.DocumentElement().last_child().text().get(), "second");
    EXPECT_EQ(ValueOf(document, QStringLiteral("K")), QStringLiteral("new"));
}

TEST(XmlDocument, ValueErrors)
{
    XmlDocument empty;
    QString value;
    // A document that was never created or loaded has no root, so reads and writes throw alike.
    EXPECT_THROW(GetValue(empty, QStringLiteral("A"), value), EDocumentError);
    EXPECT_THROW(SetValue(empty, QStringLiteral("A"), true), EDocumentError);
    try {
        SetValue(empty, QStringLiteral("A"), true);
    } catch (const EDocumentError &error) {
        EXPECT_STREQ(error.what(), "No active document");
    }

    XmlDocument document = FreshDocument();
    SetValue(document, SettingsKeys::WindowX, qint32(1));
    try {
        // Window holds a child element rather than text, so reading it or writing a value into it
        // both throw.
        GetValue(document, QStringLiteral("Window"), value);
        FAIL() << "no error";
    } catch (const EDocumentError &error) {
        EXPECT_STREQ(error.what(), "Element does not contain a single text node");
    }
    EXPECT_THROW(SetValue(document, QStringLiteral("Window"), true), EDocumentError);

    // A CDATA section counts as the text.
    ASSERT_TRUE(LoadDocumentFromText(document, QStringLiteral("<settings><C><![CDATA[a<b]]></C></settings>"),
                                     Settings));
    // CDATA content reads back as plain text, with the < as it is.
    EXPECT_EQ(ValueOf(document, QStringLiteral("C")), QStringLiteral("a<b"));
}

TEST(XmlDocument, PathsAndTextsThatWouldBreakTheFileChangeNothing)
{
    TempFolder folder;
    XmlDocument document = FreshDocument();
    SetValue(document, SettingsKeys::WindowX, qint32(1));
    ASSERT_TRUE(SaveDocument(&document, folder.Path(QStringLiteral("before.xml"))));

    // Each path has a segment that is not an XML name, an empty segment from a doubled or leading
    // slash, or blanks around it. Every one must throw before any element is created, as the
    // before/after file comparison confirms.
    const QString badPaths[] = {
        QStringLiteral("A B"), QStringLiteral("1x"),        QStringLiteral("A<B"),   QStringLiteral("A>B"),
        QStringLiteral("A&B"), QStringLiteral("A//B"),      QStringLiteral("/A"),    QStringLiteral(" A"),
        QStringLiteral("A "),  QStringLiteral("Window/X Y"), QStringLiteral("New/-a"),
    };
    for (const QString &path : badPaths)
        EXPECT_THROW(SetValue(document, path, QStringLiteral("v")), EDocumentError) << path.toStdString();
    // Texts XML 1.0 cannot hold: a C0 control character, a noncharacter and a lone surrogate.
    const QString badTexts[] = {QStringLiteral("a\x01"), QStringLiteral("\uFFFE"), QString(QChar(0xD800))};
    for (const QString &text : badTexts)
        EXPECT_THROW(SetValue(document, QStringLiteral("New/Key"), text), EDocumentError);
    try {
        SetValue(document, QStringLiteral("New/A B"), true);
    } catch (const EDocumentError &error) {
        EXPECT_STREQ(error.what(), "'A B' is not a valid element name");
    }

    ASSERT_TRUE(SaveDocument(&document, folder.Path(QStringLiteral("after.xml"))));
    EXPECT_EQ(folder.Read(QStringLiteral("after.xml")), folder.Read(QStringLiteral("before.xml")));

    // Node operations check nothing; the save does. A bad name keeps the previous file,
    // a character XML cannot hold goes out as U+FFFD.
    pugi::xml_node bad = AppendChildElement(document, document.DocumentElement(), QStringLiteral("A B"));
    EXPECT_FALSE(SaveDocument(&document, folder.Path(QStringLiteral("after.xml"))));
    EXPECT_EQ(folder.Read(QStringLiteral("after.xml")), folder.Read(QStringLiteral("before.xml")));
    // The bad element has to go before the next save can succeed.
    document.DocumentElement().remove_child(bad);
    document.DocumentElement().append_attribute("c") = "a\x01";
    ASSERT_TRUE(SaveDocument(&document, folder.Path(QStringLiteral("after.xml"))));
    XmlDocument loaded;
    ASSERT_TRUE(LoadDocumentFromFile(loaded, folder.Path(QStringLiteral("after.xml")), Settings));
    EXPECT_EQ(FromXml(loaded.DocumentElement().attribute("c").value()), QStringLiteral("a\uFFFD"));

    // Names XML allows still work.
    for (const QString &path : {QStringLiteral("a-b.c_d/Ünï"), QStringLiteral("_x/y1")}) {
        // Hyphens, dots, underscores and non-ASCII letters are allowed in names, and so is a digit
        // after the first character.
        SetValue(document, path, QStringLiteral("ok"));
        EXPECT_EQ(ValueOf(document, path), QStringLiteral("ok"));
    }
}

// A raw CR would come back as LF (or, alone, as white space that is dropped).
TEST(XmlDocument, CarriageReturnsInTextSurviveSaveAndLoad)
{
    // A lone CR, CRLF, and a CR at either end of the text.
    const QString values[] = {
        QStringLiteral("a\rb"), QStringLiteral("\r"), QStringLiteral("\r\n"), QStringLiteral("a\r\nb"),
        QStringLiteral("\ra"),  QStringLiteral("a\r"),
    };
    TempFolder folder;
    const QString file = folder.Path(QStringLiteral("settings.xml"));
    for (const QString &value : values) {
        XmlDocument document;
        // C starts as a CDATA section, which cannot carry a CR through a reader either.
        ASSERT_TRUE(LoadDocumentFromText(document, QStringLiteral("<settings><C><![CDATA[x]]></C></settings>"),
                                         Settings));
        SetValue(document, QStringLiteral("Window/T"), value);
        // C is replaced from its CDATA form, so the written text must not put the CR back into
        // CDATA.
        SetValue(document, QStringLiteral("C"), value);
        ASSERT_TRUE(SaveDocument(&document, file));
        // A raw CR right before a tag would be altered on reading, so none may appear in the file.
        EXPECT_FALSE(folder.Read(QStringLiteral("settings.xml")).contains("\r<")) << value.toStdString();

        XmlDocument loaded;
        ASSERT_TRUE(LoadDocumentFromFile(loaded, file, Settings));
        EXPECT_EQ(ValueOf(loaded, QStringLiteral("Window/T")), value) << value.toStdString();
        EXPECT_EQ(ValueOf(loaded, QStringLiteral("C")), value) << value.toStdString();
    }
}

// A value of blanks alone, stored or read from references, would be dropped by the
// reader as layout if written raw.
TEST(XmlDocument, TextOfBlanksAloneSurvivesSaveAndLoad)
{
    // The last three cases take blank-only text from character references, once after a CDATA
    // node, with no SetValue.
    const struct
    {
        const char *stored; // the element's content in the file first read
        QString value;      // set after the load, or the value read when null
    } cases[] = {
        {"x", QStringLiteral(" ")},
        {"x", QStringLiteral("\t")},
        {"x", QStringLiteral("\n")},
        {"x", QStringLiteral(" \t\n ")},
        {"&#9;", QString()},
        {"&#32;&#32;", QString()},
        {"<![CDATA[x]]>&#09;", QString()},
    };
    TempFolder folder;
    const QString file = folder.Path(QStringLiteral("settings.xml"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored);
        XmlDocument document;
        ASSERT_TRUE(LoadDocumentFromText(
            document, QStringLiteral("<settings><N>%1</N></settings>").arg(QLatin1String(c.stored)), Settings));
        if (!c.value.isNull())
            SetValue(document, QStringLiteral("N"), c.value);
        // Only the last child node is compared, so in the CDATA case it is the text after the
        // section that must survive.
        const QString before = FromXml(document.DocumentElement().child("N").last_child().value());
        ASSERT_TRUE(SaveDocument(&document, file));

        XmlDocument loaded;
        ASSERT_TRUE(LoadDocumentFromFile(loaded, file, Settings));
        EXPECT_EQ(FromXml(loaded.DocumentElement().child("N").last_child().value()), before)
            << folder.Read(QStringLiteral("settings.xml")).toStdString();
    }
}

// Qt's plain UTF-8 conversion takes a leading U+FEFF for a byte-order mark.
TEST(XmlDocument, LeadingZeroWidthNoBreakSpaceIsKept)
{
    // U+FEFF at the start, at the end, alone and doubled. Each goes through ToXml and FromXml
    // directly, then through a save and reload under three declared encodings, both as element
    // text and as an attribute.
    const QString values[] = {QStringLiteral("\uFEFF"), QStringLiteral("\uFEFFx"), QStringLiteral("x\uFEFF"),
                              QStringLiteral("\uFEFF\uFEFF")};
    TempFolder folder;
    const QString file = folder.Path(QStringLiteral("zones.xml"));
    for (const QString &value : values) {
        // The direct conversion must not drop a leading U+FEFF as though it were a byte-order
        // mark.
        EXPECT_EQ(FromXml(ToXml(value).c_str()), value);
        for (const char *declaration : {"UTF-8", "UTF-16", "ISO-8859-1"}) {
            XmlDocument document;
            ASSERT_TRUE(LoadDocumentFromText(
                document, QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?><zones/>").arg(QLatin1String(declaration)),
                QStringLiteral("zones")));
            SetValue(document, QStringLiteral("T"), value);
            document.DocumentElement().append_attribute("name") = ToXml(value).c_str();
            ASSERT_TRUE(SaveDocument(&document, file));

            XmlDocument loaded;
            ASSERT_TRUE(LoadDocumentFromFile(loaded, file, QStringLiteral("zones"))) << declaration;
            EXPECT_EQ(ValueOf(loaded, QStringLiteral("T")), value) << declaration;
            EXPECT_EQ(FromXml(loaded.DocumentElement().attribute("name").value()), value) << declaration;
        }
    }
}

TEST(XmlDocument, SourceMovesBetweenFileAndText)
{
    TempFolder folder;
    const QString zonesFile = folder.Path(QStringLiteral("zones.xml"));
    folder.Write(QStringLiteral("zones.xml"), "<zones name=\"/\" servers=\"file\"/>");
    const QString zones = QStringLiteral("zones");

    XmlDocument document;
    // A missing file on a fresh document: an empty tree, and false.
    EXPECT_FALSE(LoadDocumentFromFile(document, folder.Path(QStringLiteral("none.xml")), zones));
    EXPECT_TRUE(document.HasContent);
    EXPECT_FALSE(document.DocumentElement());

    ASSERT_TRUE(LoadDocumentFromFile(document, zonesFile, zones));
    // A missing file re-opens the earlier source.
    EXPECT_FALSE(LoadDocumentFromFile(document, folder.Path(QStringLiteral("none.xml")), Settings));
    EXPECT_STREQ(document.DocumentElement().attribute("servers").value(), "file");

    // Rejected text, then an existing file: the file is loaded, not the text.
    EXPECT_FALSE(LoadDocumentFromText(document, QStringLiteral("<html/>"), zones));
    EXPECT_STREQ(document.DocumentElement().name(), "html"); // parsed tree stays
    EXPECT_FALSE(LoadDocumentFromText(document, QStringLiteral("<zones"), zones));
    // Text that does not parse at all clears HasContent, unlike the wrong root above, which kept
    // its tree.
    EXPECT_FALSE(document.HasContent);
    // Loading the file after the rejected texts replaces whatever they left behind.
    ASSERT_TRUE(LoadDocumentFromFile(document, zonesFile, zones));
    EXPECT_STREQ(document.DocumentElement().attribute("servers").value(), "file");

    // Saving elsewhere does not move the source; both files hold the same tree.
    const QString backup = folder.Path(QStringLiteral("zones.xml.old"));
    document.DocumentElement().attribute("servers") = "edited";
    ASSERT_TRUE(SaveDocument(&document, backup));
    ASSERT_TRUE(SaveDocument(&document, zonesFile));
    EXPECT_EQ(folder.Read(QStringLiteral("zones.xml.old")), folder.Read(QStringLiteral("zones.xml")));
    EXPECT_EQ(document.SourceFile, zonesFile);
}

TEST(XmlDocument, AttributeLineBreaksSurviveSaveAndLoad)
{
    TempFolder folder;
    XmlDocument document;
    ASSERT_TRUE(CreateDocument(document, QStringLiteral("zones")));
    // The attribute holds CR, LF and tab, which an XML reader normalises to spaces unless the
    // writer escapes them.
    AppendChildElement(document, document.DocumentElement(), QStringLiteral("item"))
        .append_attribute("servers") = "a.example\r\nb.example\n\tc";
    ASSERT_TRUE(SaveDocument(&document, folder.Path(QStringLiteral("z.xml"))));

    XmlDocument loaded;
    ASSERT_TRUE(LoadDocumentFromFile(loaded, folder.Path(QStringLiteral("z.xml")), QStringLiteral("zones")));
    EXPECT_STREQ(loaded.DocumentElement().child("item").attribute("servers").value(), "a.example\r\nb.example\n\tc");
    // Absent and empty attributes stay apart.
    EXPECT_FALSE(loaded.DocumentElement().attribute("name"));
}

TEST(XmlDocument, FailedSaveKeepsThePreviousFile)
{
    TempFolder folder;
    const QString target = folder.Path(QStringLiteral("settings.xml"));
    folder.Write(QStringLiteral("settings.xml"), "<settings>previous</settings>");

    XmlDocument document = FreshDocument();
    // 4096 characters push the document well past the 1024-byte limit set below.
    SetValue(document, QStringLiteral("Long"), QString(4096, QLatin1Char('x')));

    // Make the write itself fail part way: a file size limit below the document's size.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Only the soft limit is lowered. SIGXFSZ was ignored above, so going over the limit fails the
    // write instead of killing the test process.
    small.rlim_cur = 1024;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool saved1 = SaveDocument(&document, target);
    // The limit is restored straight after the save, so later writes in the test are not cut
    // short.
    setrlimit(RLIMIT_FSIZE, &saved);

    EXPECT_FALSE(saved1);
    EXPECT_EQ(folder.Read(QStringLiteral("settings.xml")), QByteArray("<settings>previous</settings>"));
    // A failed write must not leave a temporary file behind.
    EXPECT_EQ(QDir(folder.Path(QString())).entryList(QDir::Files), QStringList{QStringLiteral("settings.xml")});

    // No document at all, and a source that no longer parses: false, file untouched.
    EXPECT_FALSE(SaveDocument(nullptr, target));
    XmlDocument broken;
    folder.Write(QStringLiteral("src.xml"), "<settings/>");
    // broken loads once, then its source becomes malformed. The reload fails, and saving that
    // document must return false without touching target.
    ASSERT_TRUE(LoadDocumentFromFile(broken, folder.Path(QStringLiteral("src.xml")), Settings));
    folder.Write(QStringLiteral("src.xml"), "<settings");
    EXPECT_FALSE(LoadDocumentFromFile(broken, folder.Path(QStringLiteral("src.xml")), Settings));
    EXPECT_FALSE(SaveDocument(&broken, target));
    EXPECT_EQ(folder.Read(QStringLiteral("settings.xml")), QByteArray("<settings>previous</settings>"));
}

} // namespace
