/*
 * Checks what XmlDocument does with a file's bytes: which malformed files and encodings it
 * refuses, and how it writes loaded files back. A refused file makes LoadDocumentFromFile return
 * false and gives OpenDocument a fresh, empty settings root, with the file left untouched. Files
 * are written back in the encoding, byte-order mark and declaration they were read in. Characters
 * the encoding lacks become numeric references, and a new element name it lacks switches the whole
 * file to UTF-8. Text loaded from a string follows the same rules, decided by its declaration.
 */
#include "store/XmlDocument.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

#include <QStringEncoder>

namespace {

const QString Settings = QStringLiteral("settings");
const QString FileName = QStringLiteral("settings.xml");

// With the mark requested, the bytes match the chosen byte order.
QByteArray Utf16(const QString &text, bool bigEndian, bool byteOrderMark)
{
    QStringEncoder encoder(bigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
    const QByteArray mark = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    return (byteOrderMark ? mark : QByteArray()) + QByteArray(encoder.encode(text));
}

// The marker survives only when GetValue finds nothing usable.
QString ValueOf(const XmlDocument &document, const QString &path)
{
    QString value = QStringLiteral("<default>");
    GetValue(document, path, value);
    return value;
}

// A file that must not load: no content, an empty document from OpenDocument, and
// the file on disk left exactly as it was.
void ExpectUnreadable(const QByteArray &bytes, const char *name)
{
    SCOPED_TRACE(name);
    TempFolder folder;
    folder.Write(FileName, bytes);
    XmlDocument document;
    EXPECT_FALSE(LoadDocumentFromFile(document, folder.Path(FileName), Settings));
    EXPECT_FALSE(document.HasContent);

    // When loading fails, OpenDocument falls back to a new document with a bare settings root.
    DocumentRef opened;
    OpenDocument(opened, folder.Path(FileName), Settings);
    ASSERT_TRUE(opened && opened->HasContent);
    EXPECT_STREQ(opened->DocumentElement().name(), "settings");
    EXPECT_FALSE(opened->DocumentElement().first_child());
    // Opening must leave the refused file's bytes exactly as written.
    EXPECT_EQ(folder.Read(FileName), bytes);
}

TEST(XmlFileFormat, MalformedFilesDoNotLoad)
{
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"two root elements", "<settings><N>1</N></settings><settings><N>2</N></settings>"},
        {"text after the root", "<settings/>junk"},
        {"duplicate attribute", "<settings a=\"1\" a=\"2\"/>"},
        {"< in an attribute", "<settings a=\"<\"/>"},
        {"undeclared entity", "<settings>&nbsp;</settings>"},
        {"control character", "<settings>\x01</settings>"},
        {"control character reference", "<settings>&#1;</settings>"},
        {"entity pugixml would not expand", "<!DOCTYPE settings [<!ENTITY e \"v\">]><settings>&e;</settings>"},
        {"entity of an external DTD", "<!DOCTYPE settings SYSTEM \"s.dtd\"><settings>&e;</settings>"},
        {"declaration not at the start", " <?xml version=\"1.0\"?><settings/>"},
        {"unclosed root", "<settings>"},
    };
    // Each case is tried both as a file and as the same bytes decoded as UTF-8 text.
    for (const auto &c : cases) {
        ExpectUnreadable(c.bytes, c.name);
        XmlDocument document;
        EXPECT_FALSE(LoadDocumentFromText(document, QString::fromUtf8(c.bytes), Settings)) << c.name;
        EXPECT_FALSE(document.HasContent) << c.name;
    }
}

TEST(XmlFileFormat, EncodingsWeCannotHandleLeaveTheFileAlone)
{
    const QByteArray body = "<settings><N>Zo\xEB</N></settings>";
    // body holds a byte above 0x7F, so reading it in the wrong encoding would change the text.
    // Each declaration or mark below is one the writer does not handle or one the bytes
    // contradict, so loading must refuse rather than guess.
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"encoding Qt knows but we do not write", "<?xml version=\"1.0\" encoding=\"KOI8-R\"?>" + body},
        {"unknown encoding", "<?xml version=\"1.0\" encoding=\"x-nameprobe\"?>" + body},
        // Read as Latin-1 and written as UTF-8, the text would garble further each run.
        {"junk in the declaration", "<?xml version=\"1.0\" xencoding=\"ISO-8859-1\"?>" + body},
        {"UTF-8 mark, Latin-1 declared", "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>" + body},
        {"8-bit bytes, UTF-16 declared", "<?xml version=\"1.0\" encoding=\"UTF-16\"?><settings/>"},
        {"UTF-16 mark, UTF-8 declared",
         Utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><settings/>"), false, true)},
        {"little-endian mark, big-endian declared",
         Utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16BE\"?><settings/>"), false, true)},
    };
    for (const auto &c : cases)
        ExpectUnreadable(c.bytes, c.name);
}

// Read and written again unchanged, every file keeps its bytes: encoding, byte-order
// mark and declaration included.
TEST(XmlFileFormat, FilesAreWrittenInTheEncodingTheyWereReadIn)
{
    // Covers Latin, Cyrillic and a character beyond U+FFFF, so multi-byte and surrogate-pair forms
    // are exercised.
    const QString cyrillic = QStringLiteral("Zoë Жук 😀");
    const auto declared = [](const char *encoding, const QString &value) {
        // CRLF follows the declaration, and the round trip must keep it.
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n<settings><N>%2</N></settings>")
            .arg(QLatin1String(encoding), value);
    };
    // Where the declared encoding lacks a character, the input already has the character reference
    // the writer would produce, so each output can match its input byte for byte. The lower-case
    // iso-8859-1 spelling must survive as well.
    const struct
    {
        const char *name;
        QByteArray bytes;
        QString value;
    } cases[] = {
        {"UTF-8", declared("UTF-8", cyrillic).toUtf8(), cyrillic},
        {"UTF-8 with mark", "\xEF\xBB\xBF" + declared("UTF-8", cyrillic).toUtf8(), cyrillic},
        {"UTF-8 undeclared", QStringLiteral("<settings><N>Zoë</N></settings>").toUtf8(), QStringLiteral("Zoë")},
        {"UTF-16LE with mark", Utf16(declared("UTF-16", cyrillic), false, true), cyrillic},
        {"UTF-16BE with mark", Utf16(declared("UTF-16", cyrillic), true, true), cyrillic},
        {"UTF-16LE without mark", Utf16(declared("UTF-16", cyrillic), false, false), cyrillic},
        {"UTF-16BE named", Utf16(declared("UTF-16BE", cyrillic), true, false), cyrillic},
        {"UTF-16 with mark, undeclared", Utf16(QStringLiteral("<settings><N>Жук</N></settings>"), false, true),
         QStringLiteral("Жук")},
        {"ISO-8859-1", declared("ISO-8859-1", QStringLiteral("Zo\xEB &#x416;")).toLatin1(), QStringLiteral("Zoë Ж")},
        {"iso-8859-1, as spelt", declared("iso-8859-1", QStringLiteral("\xFF")).toLatin1(), QStringLiteral("ÿ")},
        {"windows-1250", declared("windows-1250", QString::fromLatin1("\xB3\xF3" "d\x9F")).toLatin1(), QStringLiteral("łódź")},
        {"windows-1251", declared("windows-1251", QString::fromLatin1("\xC6\xF3\xEA")).toLatin1(), QStringLiteral("Жук")},
        {"windows-1252", declared("windows-1252", QString::fromLatin1("\x80 \x9C")).toLatin1(), QStringLiteral("€ œ")},
        {"US-ASCII", declared("US-ASCII", QStringLiteral("caf&#xE9;")).toLatin1(), QStringLiteral("café")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        folder.Write(FileName, c.bytes);
        XmlDocument document;
        ASSERT_TRUE(LoadDocumentFromFile(document, folder.Path(FileName), Settings));
        EXPECT_EQ(ValueOf(document, QStringLiteral("N")), c.value);
        ASSERT_TRUE(SaveDocument(&document, folder.Path(QStringLiteral("out.xml"))));
        EXPECT_EQ(folder.Read(QStringLiteral("out.xml")).toStdString(), c.bytes.toStdString());
    }
}

// What the declared encoding cannot hold goes out as a character reference, never "?".
TEST(XmlFileFormat, CharactersTheEncodingLacksBecomeReferences)
{
    // Each single-byte encoding below lacks some part of this string, so every case writes some
    // references.
    const QString value = QStringLiteral("Жук €ë😀");
    const struct
    {
        const char *encoding;
        QByteArray written;
    } cases[] = {
        {"ISO-8859-1", "&#x416;&#x443;&#x43A; &#x20AC;\xEB&#x1F600;"},
        {"windows-1251", "\xC6\xF3\xEA \x88&#xEB;&#x1F600;"},
        {"windows-1252", "&#x416;&#x443;&#x43A; \x80\xEB&#x1F600;"},
        {"US-ASCII", "&#x416;&#x443;&#x43A; &#x20AC;&#xEB;&#x1F600;"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        TempFolder folder;
        const QByteArray declaration = QByteArray("<?xml version=\"1.0\" encoding=\"") + c.encoding + "\"?>\r\n";
        folder.Write(FileName, declaration + "<settings/>");
        XmlDocument document;
        ASSERT_TRUE(LoadDocumentFromFile(document, folder.Path(FileName), Settings));
        SetValue(document, QStringLiteral("N"), value);
        // The double quote must go out as &quot; inside the double-quoted attribute value.
        document.DocumentElement().append_attribute("a") = ToXml(QStringLiteral("Ж\"")).c_str();
        ASSERT_TRUE(SaveDocument(&document, folder.Path(FileName)));

        // Only windows-1251 can hold the Cyrillic letter as a byte; the other encodings write its
        // reference.
        const QByteArray attribute = QByteArray(c.encoding) == "windows-1251" ? "\xC6&quot;" : "&#x416;&quot;";
        // The new N element gets a tab before it and CRLF around it, while the declaration and its
        // CRLF are kept.
        EXPECT_EQ(folder.Read(FileName).toStdString(),
                  (declaration + "<settings a=\"" + attribute + "\">\r\n\t<N>" + c.written + "</N>\r\n</settings>")
                      .toStdString());
        XmlDocument loaded;
        ASSERT_TRUE(LoadDocumentFromFile(loaded, folder.Path(FileName), Settings));
        // The references decode back to the full original text.
        EXPECT_EQ(ValueOf(loaded, QStringLiteral("N")), value);
        EXPECT_EQ(FromXml(loaded.DocumentElement().attribute("a").value()), QStringLiteral("Ж\""));
    }
}

// No reference can stand in a name: the file goes out as UTF-8 and says so.
TEST(XmlFileFormat, NameTheEncodingLacksSwitchesTheFileToUtf8)
{
    TempFolder folder;
    // The existing text fits the declared encoding; only the new element name below forces the
    // switch.
    folder.Write(FileName, "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n<settings><A>\xEB</A></settings>");
    XmlDocument document;
    ASSERT_TRUE(LoadDocumentFromFile(document, folder.Path(FileName), Settings));
    SetValue(document, QStringLiteral("Жук"), QStringLiteral("ë"));
    ASSERT_TRUE(SaveDocument(&document, folder.Path(FileName)));
    // The declaration is rewritten to say UTF-8, and the existing text is re-encoded to match.
    EXPECT_EQ(folder.Read(FileName).toStdString(),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<settings><A>ë</A>\t<Жук>ë</Жук>\r\n</settings>")
                  .toStdString());

    XmlDocument loaded;
    ASSERT_TRUE(LoadDocumentFromFile(loaded, folder.Path(FileName), Settings));
    EXPECT_EQ(ValueOf(loaded, QStringLiteral("Жук")), QStringLiteral("ë"));
    EXPECT_EQ(ValueOf(loaded, QStringLiteral("A")), QStringLiteral("ë"));
}

// Text arrives decoded; its declaration still decides how the file is written.
TEST(XmlFileFormat, TextIsWrittenAsItsDeclarationSays)
{
    // A windows-1251 declaration encodes Cyrillic back to bytes. A leading U+FEFF from the decoder
    // is dropped and the file is plain UTF-8 without a mark. UTF-16 is written little-endian with
    // a mark, and CRLF is added after its declaration.
    const struct
    {
        const char *name;
        QString text;
        QByteArray written; // empty: the text does not load
    } cases[] = {
        {"windows-1251", QStringLiteral("<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<settings><N>Жук</N></settings>"),
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n<settings><N>\xC6\xF3\xEA</N></settings>"},
        {"byte-order mark left by the decoder", QStringLiteral("\uFEFF<settings><N>Жук</N></settings>"),
         QStringLiteral("<settings><N>Жук</N></settings>").toUtf8()},
        {"UTF-16", QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><settings/>"),
         Utf16(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<settings/>"), false, true)},
        {"encoding we do not handle", QStringLiteral("<?xml version=\"1.0\" encoding=\"KOI8-R\"?><settings/>"), {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        XmlDocument document;
        // Loading succeeds only where output is expected; KOI8-R text is refused just as a KOI8-R
        // file is.
        ASSERT_EQ(LoadDocumentFromText(document, c.text, Settings), !c.written.isEmpty());
        if (c.written.isEmpty())
            continue;
        ASSERT_TRUE(SaveDocument(&document, folder.Path(FileName)));
        EXPECT_EQ(folder.Read(FileName).toStdString(), c.written.toStdString());
    }
}

} // namespace
