/*
 * Compares TDocumentPreload with OpenDocument on the same zones file for well-formed, missing,
 * malformed and wrong-root content. It checks the root's servers attribute, Source, SourceFile,
 * and that the file stays byte for byte as written. A second test checks that Open reuses the
 * XmlDocument a DocumentRef already points at instead of replacing it.
 */
#include "store/DocumentPreload.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

const QString Zones = QStringLiteral("zones");

// Returns a marker when the reference is null or empty, so a missing document never compares equal
// to a real but empty attribute.
QString RootServers(const DocumentRef &document)
{
    return document && document->HasContent ? FromXml(document->DocumentElement().attribute("servers").value())
                                            : QStringLiteral("<no document>");
}

// Whatever the file holds, a preload ends as OpenDocument would have.
TEST(DocumentPreload, OpensAsOpenDocumentWould)
{
    const struct
    {
        const char *name;
        QByteArray bytes; // empty: no file
        QString servers;  // of the root once opened
    } cases[] = {
        {"well-formed", "<zones name=\"/\" servers=\"whois.example\"><item name=\".test\"/></zones>",
         QStringLiteral("whois.example")},
        {"missing", "", QString()},
        {"malformed", "<zones servers=\"a\" servers=\"b\"/>", QString()},
        {"other root", "<settings servers=\"whois.example\"/>", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const QString file = folder.Path(QStringLiteral("zones.xml"));
        // An empty byte array stands for "no file", so the missing case never creates one.
        if (!c.bytes.isEmpty())
            folder.Write(QStringLiteral("zones.xml"), c.bytes);

        DocumentRef expected;
        OpenDocument(expected, file, Zones);
        DocumentRef preloaded;
        TDocumentPreload(file, Zones).Open(preloaded);

        // Even a missing or broken file must yield a document with content; its root then has no
        // servers attribute, which reads as empty.
        ASSERT_TRUE(preloaded && preloaded->HasContent);
        EXPECT_EQ(RootServers(preloaded), c.servers);
        EXPECT_EQ(RootServers(preloaded), RootServers(expected));
        EXPECT_EQ(preloaded->Source, expected->Source);
        EXPECT_EQ(preloaded->SourceFile, expected->SourceFile);
        // Opening must never rewrite the file; in the missing case the read is expected to be
        // empty.
        EXPECT_EQ(folder.Read(QStringLiteral("zones.xml")), c.bytes);
    }
}

// A variable that already holds a document keeps its object, as with OpenDocument.
TEST(DocumentPreload, DocumentAlreadyThereIsLoadedInPlace)
{
    TempFolder folder;
    folder.Write(QStringLiteral("zones.xml"), "<zones servers=\"whois.example\"/>");
    // The raw pointer is kept so the test can check afterwards that Open loaded into this same
    // object.
    DocumentRef document = std::make_shared<XmlDocument>();
    const XmlDocument *const object = document.get();
    TDocumentPreload(folder.Path(QStringLiteral("zones.xml")), Zones).Open(document);
    EXPECT_EQ(document.get(), object);
    EXPECT_EQ(RootServers(document), QStringLiteral("whois.example"));
}

} // namespace
