/*
 * Tests TRdapBootstrap, which loads an RDAP bootstrap file in IANA's JSON layout and answers, for
 * a domain name, the HTTPS base URL of the service listed for its longest suffix, and
 * RdapDomainUrl, which builds the domain query address from a base URL and a name. The shipped
 * bootstrap file is checked for IANA's format and a few known answers.
 */
#include "QtPrinting.h"
#include "TempFolder.h"

#include "rdap/RdapBootstrap.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// In IANA's layout: several entries per service, several URLs, one URL without its
// final slash, an IDN TLD in A-label form and an entry of two labels.
const QByteArray IanaStyle = R"({
  "description": "RDAP bootstrap file for Domain Name System registrations",
  "publication": "2025-05-01T00:00:00Z",
  "services": [
    [["com", "net"], ["http://rdap.verisign.test/com/v1/", "https://rdap.verisign.test/com/v1/"]],
    [["ORG"], ["https://rdap.org.test"]],
    [["xn--p1ai", "co.uk"], ["https://rdap.idn.test/rdap/"]],
    [["uz"], ["http://cctld.uz.test:9000/"]],
    [["dup", "com"], ["https://second.test/"]],
    [["broken"]],
    "not a service",
    [["ftp"], ["ftp://files.test/", "not a url"]]
  ],
  "version": "1.0"
})";

TEST(RdapBootstrap, AnswersTheServiceOfTheLongestListedSuffix)
{
    TempFolder folder;
    folder.Write(QStringLiteral("rdap.json"), IanaStyle);
    TRdapBootstrap bootstrap;
    ASSERT_TRUE(bootstrap.Load(folder.Path(QStringLiteral("rdap.json"))));

    const struct
    {
        const char *name;
        const char *expected;
    } cases[] = {
        {"example.com", "https://rdap.verisign.test/com/v1/"}, // https over http
        {"a.b.example.net", "https://rdap.verisign.test/com/v1/"},
        {"EXAMPLE.COM.", "https://rdap.verisign.test/com/v1/"},
        {"example.org", "https://rdap.org.test/"}, // slash added, entry case ignored
        {"пример.рф", "https://rdap.idn.test/rdap/"},
        {"xn--e1afmkfd.xn--p1ai", "https://rdap.idn.test/rdap/"},
        {"XN--E1AFMKFD.XN--P1AI", "https://rdap.idn.test/rdap/"},
        {"example.co.uk", "https://rdap.idn.test/rdap/"},
        {"example.uk", ""},
        {"example.uz", ""}, // plain http only: no service
        {"example.dup", "https://second.test/"},
        {"example.broken", ""},
        {"example.ftp", ""},
        {"example.invalid", ""},
        {"com", "https://rdap.verisign.test/com/v1/"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bootstrap.BaseUrlFor(QString::fromUtf8(c.name)), QString::fromUtf8(c.expected));
    }
    // Six suffixes have an HTTPS URL: com, net, org, xn--p1ai, co.uk and dup; uz, broken and ftp
    // have none, and the second com adds nothing.
    EXPECT_EQ(bootstrap.EntryCount(), 6);
}

TEST(RdapBootstrap, FilesThatAreNoBootstrapLoadNothing)
{
    const struct
    {
        const char *name;
        QByteArray content;
    } cases[] = {
        {"empty", ""},
        {"not JSON", "services: com"},
        {"array", R"([[["com"],["https://a.test/"]]])"},
        {"no services", R"({"version":"1.0"})"},
        {"services not an array", R"({"services":{"com":"https://a.test/"}})"},
        {"cut short", R"({"services":[[["com"],["https://a.test/"]])"},
    };
    TempFolder folder;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TRdapBootstrap bootstrap;
        // A valid file is parsed first so that the failing Load can be seen to drop those services
        // rather than keep them.
        ASSERT_TRUE(bootstrap.Parse(R"({"services":[[["com"],["https://a.test/"]]]})"));
        folder.Write(QStringLiteral("rdap.json"), c.content);
        EXPECT_FALSE(bootstrap.Load(folder.Path(QStringLiteral("rdap.json"))));
        EXPECT_EQ(bootstrap.BaseUrlFor(QStringLiteral("example.com")), QString()) << "old services kept";
    }
    TRdapBootstrap bootstrap;
    // A missing file fails to load too.
    EXPECT_FALSE(bootstrap.Load(folder.Path(QStringLiteral("absent.json"))));
}

TEST(RdapBootstrap, DomainQueryUrl)
{
    const struct
    {
        const char *base;
        const char *name;
        const char *expected;
    } cases[] = {
        {"https://rdap.test/", "Example.COM", "https://rdap.test/domain/example.com"},
        {"https://rdap.test/v1", "example.com.", "https://rdap.test/v1/domain/example.com"},
        {"https://rdap.test/", "bücher.example", "https://rdap.test/domain/xn--bcher-kva.example"},
        {"https://rdap.test/", "a/b?c#d e", "https://rdap.test/domain/a%2Fb%3Fc%23d%20e"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RdapDomainUrl(QString::fromUtf8(c.base), QString::fromUtf8(c.name)), QString::fromUtf8(c.expected));
    }
}

TEST(RdapBootstrap, ShippedFileIsInIanasFormat)
{
    QFile file(QStringLiteral(NAMEPROBE_SOURCE_DATA_DIR "/rdap.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const QJsonObject top = QJsonDocument::fromJson(bytes).object();
    // QJsonObject lists keys in sorted order, so this checks the set of top-level members, not
    // their order in the file.
    EXPECT_EQ(top.keys(), QStringList({"description", "publication", "services", "version"}));
    EXPECT_EQ(top.value("version").toString(), "1.0");

    TRdapBootstrap bootstrap;
    ASSERT_TRUE(bootstrap.Parse(bytes));
    // .uz lists a plain http URL only.
    EXPECT_EQ(bootstrap.EntryCount(), 1139);
    EXPECT_EQ(bootstrap.BaseUrlFor("nic.uz"), QString());
    EXPECT_EQ(bootstrap.BaseUrlFor("example.com"), "https://rdap.verisign.com/com/v1/");
    // A TLD without a port-43 server: what RDAP is for.
    EXPECT_EQ(bootstrap.BaseUrlFor("nic.health"), "https://rdap.nic.health/");
    EXPECT_EQ(bootstrap.BaseUrlFor("nic.شبكة"), "https://rdap.nic.xn--ngbc5azd/");
}

} // namespace
