/*
 * Checks the zones.xml file shipped with the sources, loaded once for the whole suite. It checks
 * that well-known names resolve to their servers. It checks that every item's name can be reached
 * by a lower-case address and that each item yields its own first server. It also checks that
 * rebuilding the document and saving it reproduces the file byte for byte.
 */
#include "store/XmlDocument.h"
#include "zones/ZoneResolution.h"
#include "TempFolder.h"

#include <gtest/gtest.h>

namespace {

const QString BundledFile = QStringLiteral(NAMEPROBE_SOURCE_DATA_DIR "/zones.xml");

class BundledZones : public ::testing::Test
{
protected:
    // A failed load here stops the suite before any test reads the empty document.
    static void SetUpTestSuite() { ASSERT_TRUE(LoadDocumentFromFile(Document, BundledFile, QStringLiteral("zones"))); }
    static XmlDocument Document;
};

XmlDocument BundledZones::Document;

TEST_F(BundledZones, ResolvesRealNames)
{
    const struct
    {
        const char *address;
        const char *server;
    } cases[] = {
        {"example.com", "whois.verisign-grs.com"},
        {"example.org", "whois.publicinterestregistry.org"},
        {"example.de", "whois.denic.de"},
        {"example.co.uk", "whois.nic.uk"},
        {"example.рф", "whois.tcinet.ru"},
        {"example.xn--p1ai", "whois.tcinet.ru"},
        {"example.soy", "whois.nic.google"}, // two servers: the first is asked
        {"example.gr", "whois.iana.org"},    // no port-43 server of its own
        {"localhost", "whois.iana.org"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ResolveWhoisServer(Document, QString::fromUtf8(c.address)), QString::fromUtf8(c.server))
            << c.address;
}

// Catches generator faults: duplicates, names a lower-cased address cannot reach,
// zones without a server.
TEST_F(BundledZones, EveryZoneIsReachableAndHasItsOwnServer)
{
    int count = 0;
    for (const pugi::xml_node item : Document.DocumentElement().children("item")) {
        const QString name = FromXml(item.attribute("name").value());
        ASSERT_TRUE(name.startsWith(QLatin1Char('.')) && name == name.toLower()) << qPrintable(name);
        const QString server = FirstServer(item);
        ASSERT_FALSE(server.isEmpty()) << qPrintable(name);
        // An item shadowed by an earlier item of the same name with a different server resolves to
        // the earlier server and fails here.
        ASSERT_EQ(ResolveWhoisServer(Document, QStringLiteral("example") + name), server) << qPrintable(name);
        ++count;
    }
    // The lower bound catches a truncated or mostly emptied file, which would otherwise pass the
    // checks above.
    EXPECT_GT(count, 1200);
}

// The file is written as the zones editor would save it, so saving it again from
// the program changes no byte.
TEST_F(BundledZones, IsInTheStoreLayout)
{
    // Only element names and attributes are copied into a fresh document, so the bytes match only
    // when saving adds nothing the file lacks.
    XmlDocument rebuilt;
    ASSERT_TRUE(CreateDocument(rebuilt, QStringLiteral("zones")));
    const auto copyAttributes = [](pugi::xml_node from, pugi::xml_node to) {
        for (const pugi::xml_attribute attribute : from.attributes())
            to.append_attribute(attribute.name()) = attribute.value();
    };
    copyAttributes(Document.DocumentElement(), rebuilt.DocumentElement());
    for (const pugi::xml_node item : Document.DocumentElement().children())
        copyAttributes(item, AppendChildElement(rebuilt, rebuilt.DocumentElement(), FromXml(item.name())));

    TempFolder folder;
    ASSERT_TRUE(SaveDocument(&rebuilt, folder.Path(QStringLiteral("zones.xml"))));
    QFile bundled(BundledFile);
    ASSERT_TRUE(bundled.open(QIODevice::ReadOnly));
    // Comparing with == keeps a failure from printing both whole files.
    EXPECT_TRUE(folder.Read(QStringLiteral("zones.xml")) == bundled.readAll());
}

} // namespace
