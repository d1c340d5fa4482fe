/*
 * Tests how RunLookup chooses between WHOIS and RDAP. The fixture builds a zones document, writes
 * a bootstrap file that maps top-level names to RDAP base URLs on a local TLS server, and trusts
 * the shared loopback CA. The stored Rdap setting picks the mode, and each test compares the exact
 * lines in RecordingLog, the lookup's end and the connections each server accepted. Other tests
 * cover how the stored mode is read, following a registrar's related link once when recursive, a
 * missing or broken bootstrap file, and the lookup's own time limit.
 */
#include "QtPrinting.h"
#include "LoopbackPki.h"
#include "TempFolder.h"
#include "TlsTestServer.h"
#include "whois/LookupFixture.h"

#include "rdap/RdapLookup.h"
#include "store/ValueConversion.h"

#include <gtest/gtest.h>

namespace {

using Connection = TlsTestServer::Connection;

QByteArray Ok(const QByteArray &body)
{
    // A 200 answer with the RDAP media type and an exact Content-Length.
    return "HTTP/1.1 200 OK\r\nContent-Type: application/rdap+json\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Answers any domain query with a record of the name asked for.
TlsTestServer::Session RecordOfTheNameAsked()
{
    return [](Connection &connection) {
        // value(1) yields an empty target rather than failing when the request line has no second
        // word.
        const QByteArray target = connection.ReadRequest().split(' ').value(1);
        // For "GET /rdap/domain/x.good HTTP/1.1", the target "/rdap/domain/x.good" gives the name
        // "x.good".
        const QByteArray name = target.mid(target.lastIndexOf('/') + 1);
        connection.Send(Ok(R"({"objectClassName":"domain","ldhName":")" + name + R"("})"));
    };
}

// Names with a zone of their own (.good answers, .down and .gone refuse) and names
// that fall to the root; the bootstrap knows .good, .down and .orphan, and .plain
// over plain http only.
class RdapLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDocument(Settings, QStringLiteral("settings")));
        ASSERT_TRUE(LoadDocumentFromText(Zones,
                                         QStringLiteral("<zones name=\"/\" servers=\"127.0.0.1\">"
                                                        "<item name=\".good\" inherit=\"false\" servers=\"127.0.0.1\"/>"
                                                        "<item name=\".down\" inherit=\"false\" servers=\"127.0.0.3\"/>"
                                                        "<item name=\".gone\" inherit=\"false\" servers=\"127.0.0.3\"/>"
                                                        "</zones>"),
                                         QStringLiteral("zones")));
        Options.Timeout = 2000;
        Options.Rdap.BootstrapFile = Folder.Path(QStringLiteral("rdap.json"));
        Options.Rdap.CaFile = LoopbackPki::Shared().CaFile;
    }

    void WriteBootstrap(int port)
    {
        // For good, down and orphan the https base is expected in the query URL, and the http one
        // is not used. plain has only an http base, which the tests treat as having no service.
        Folder.Write(QStringLiteral("rdap.json"), QByteArray(R"({"services":[
            [["good", "down", "orphan"], ["http://127.0.0.1:PORT/plain/", "https://127.0.0.1:PORT/rdap/"]],
            [["plain"], ["http://127.0.0.1:PORT/"]]]})")
                                                      .replace("PORT", QByteArray::number(port)));
    }

    // RunLookup writes the name it looked up into Address.
    TLookupEnd Run(const QString &typed) { return RunLookup(typed, Settings, Zones, Log, Options, Address); }

    QString Url(int port, const QString &path) const
    {
        return QStringLiteral("https://127.0.0.1:%1/%2").arg(port).arg(path);
    }

    TempFolder Folder;
    XmlDocument Settings;
    XmlDocument Zones;
    RecordingLog Log;
    TLookupOptions Options;
    QString Address;
};

TEST_F(RdapLookupTest, WhenRdapIsAskedByModeAndName)
{
    enum Asked { WhoisOnly, WhoisThenRdap, RdapOnly };
    const struct
    {
        const char *name;
        // byMode is indexed by the mode number 0, 1 or 2 read from the setting.
        Asked byMode[3]; // Never, WhenWhoisCannot, Prefer
    } cases[] = {
        {"x.good", {WhoisOnly, WhoisOnly, RdapOnly}},        // WHOIS answers
        {"x.down", {WhoisOnly, WhoisThenRdap, RdapOnly}},    // WHOIS ends with an error line
        {"x.orphan", {WhoisOnly, RdapOnly, RdapOnly}},       // no zone of its own: falls to the root
        {"x.unknown", {WhoisOnly, WhoisOnly, WhoisOnly}},    // falls to the root, no RDAP service
        {"x.gone", {WhoisOnly, WhoisOnly, WhoisOnly}},       // WHOIS error, no RDAP service
        {"x.plain", {WhoisOnly, WhoisOnly, WhoisOnly}},      // a plain-http service is none
    };
    // Enough sessions for the cases times the four stored modes, since every lookup that reaches
    // WHOIS successfully uses two connections.
    TestServer whois(std::vector<TestServer::Session>(40, TestServer::Answer("whois answer\r\n")));
    TlsTestServer rdap(LoopbackPki::Shared().Loopback, std::vector<TlsTestServer::Session>(20, RecordOfTheNameAsked()));
    Options.Port = whois.Port();
    WriteBootstrap(rdap.Port());

    // Absent, the mode is WhenWhoisCannot.
    const struct
    {
        const char *stored;
        int mode;
    } modes[] = {{"0", 0}, {nullptr, 1}, {"1", 1}, {"2", 2}};
    for (const auto &c : cases) {
        for (const auto &m : modes) {
            const QString name = QString::fromLatin1(c.name);
            SCOPED_TRACE((name + " in mode " + (m.stored ? m.stored : "absent")).toStdString());
            // The settings are rebuilt on every pass, so a value stored earlier does not carry
            // over.
            ASSERT_TRUE(CreateDocument(Settings, QStringLiteral("settings")));
            if (m.stored)
                SetValue(Settings, SettingsKeys::Rdap, QString::fromLatin1(m.stored));
            const int whoisBefore = whois.Accepted();
            const int rdapBefore = rdap.Accepted();
            const Asked asked = c.byMode[m.mode];
            const bool whoisUp = !name.endsWith(QStringLiteral(".down")) && !name.endsWith(QStringLiteral(".gone"));

            QStringList expected{QStringLiteral("Looking for address: ") + name};
            if (asked != RdapOnly && whoisUp)
                expected << "Whois server for requested address:  127.0.0.1" << "whois answer";
            if (asked != RdapOnly && !whoisUp)
                expected << "Whois server for requested address:  127.0.0.3" << "Error: 10061 Connection refused";
            if (asked != WhoisOnly)
                expected << QStringLiteral("RDAP query: ") + Url(rdap.Port(), QStringLiteral("rdap/domain/") + name)
                         << QStringLiteral("Domain Name: ") + name;
            expected << QStringLiteral("Done.");

            const TLookupEnd end = Run(name);
            EXPECT_EQ(Log.Lines, expected);
            // x.down in mode 1 gets an RDAP answer after the WHOIS error, yet still ends Failed.
            // Only a lookup that asks RDAP alone escapes the WHOIS error.
            EXPECT_EQ(end, whoisUp || asked == RdapOnly ? TLookupEnd::Clean : TLookupEnd::Failed);
            EXPECT_EQ(Address, name);
            EXPECT_EQ(whois.Accepted() - whoisBefore, asked != RdapOnly && whoisUp ? 2 : 0);
            EXPECT_EQ(rdap.Accepted() - rdapBefore, asked != WhoisOnly ? 1 : 0);
        }
    }
}

TEST_F(RdapLookupTest, StoredModeAsTheLookupReadsIt)
{
    const struct
    {
        const char *stored;
        TRdapMode mode;
    } cases[] = {
        {nullptr, TRdapMode::WhenWhoisCannot}, {"0", TRdapMode::Never},  {"1", TRdapMode::WhenWhoisCannot},
        {"2", TRdapMode::Prefer},              {"3", TRdapMode::WhenWhoisCannot}, {"-1", TRdapMode::WhenWhoisCannot},
        {"", TRdapMode::WhenWhoisCannot}, // empty text counts as absent
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(CreateDocument(Settings, QStringLiteral("settings")));
        if (c.stored)
            SetValue(Settings, SettingsKeys::Rdap, QString::fromLatin1(c.stored));
        EXPECT_EQ(RdapModeOf(Settings), c.mode) << (c.stored ? c.stored : "absent");
    }

    // A value that is no number ends the lookup before anything is asked.
    TestServer whois({TestServer::Answer("whois answer\r\n")});
    Options.Port = whois.Port();
    // "always" is not a number, so reading the mode throws EConvertError after the first log line,
    // before any WHOIS connection.
    SetValue(Settings, SettingsKeys::Rdap, QStringLiteral("always"));
    EXPECT_THROW(Run(QStringLiteral("x.good")), EConvertError);
    EXPECT_EQ(Log.Lines, QStringList{"Looking for address: x.good"});
    EXPECT_EQ(whois.Accepted(), 0);
}

TEST_F(RdapLookupTest, RegistrarRecordIsFollowedOnceWhenRecursive)
{
    const QByteArray domain = R"({"objectClassName":"domain","ldhName":"x.good","links":[
        {"rel":"related","type":"application/rdap+json","href":"https://127.0.0.1:PORT/RELATED"}]})";
    // The registrar's record carries its own related link, to /third, which must not be followed.
    const QByteArray registrar = R"({"objectClassName":"domain","ldhName":"x.good","entities":[
        {"objectClassName":"entity","roles":["registrant"],"vcardArray":["vcard",[["fn",{},"text","Someone"]]]}],
        "links":[{"rel":"related","type":"application/rdap+json","href":"https://127.0.0.1:PORT/third"}]})";
    const auto answer = [](QByteArray body) {
        return [body](Connection &connection) {
            connection.ReadRequest();
            // The port is only known once the server runs, so PORT is filled in when the answer is
            // sent.
            connection.Send(Ok(QByteArray(body).replace("PORT", QByteArray::number(connection.ServerPort()))));
        };
    };
    const auto redirect = [](Connection &connection) {
        connection.ReadRequest();
        connection.Send("HTTP/1.1 301 Moved\r\nLocation: /moved/domain/x.good\r\nContent-Length: 0\r\n\r\n");
    };
    const struct
    {
        const char *name;
        bool recursive;
        const char *related;
        bool redirected;
        QStringList shownAfterTheDomain;
    } cases[] = {
        {"registrar's record, whose own link is not followed", true, "registrar/domain/x.good", false,
         {"RDAP query: https://127.0.0.1:PORT/registrar/domain/x.good", "Domain Name: x.good",
          "Registrant Contact: Someone"}},
        {"not recursive", false, "registrar/domain/x.good", false, {}},
        {"link to the address asked", true, "rdap/domain/x.good", false, {}},
        {"link to where the redirect led", true, "moved/domain/x.good", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TlsTestServer::Session> sessions;
        if (c.redirected)
            sessions.push_back(redirect);
        sessions.push_back(answer(QByteArray(domain).replace("RELATED", c.related)));
        // The registrar's answer is queued twice so that a second related query, if one were made,
        // would still get a session and show in the accepted count.
        sessions.push_back(answer(registrar));
        sessions.push_back(answer(registrar));
        TlsTestServer rdap(LoopbackPki::Shared().Loopback, sessions);
        WriteBootstrap(rdap.Port());
        ASSERT_TRUE(CreateDocument(Settings, QStringLiteral("settings")));
        SetValue(Settings, SettingsKeys::Rdap, qint32(TRdapMode::Prefer));
        SetValue(Settings, SettingsKeys::Recursive, c.recursive);

        EXPECT_EQ(Run(QStringLiteral("x.good")), TLookupEnd::Clean);
        QStringList expected{"Looking for address: x.good", "RDAP query: " + Url(rdap.Port(), "rdap/domain/x.good"),
                             "Domain Name: x.good"};
        for (const QString &line : c.shownAfterTheDomain)
            expected << QString(line).replace("PORT", QString::number(rdap.Port()));
        expected << "Done.";
        EXPECT_EQ(Log.Lines, expected);
        // Redirect case: 2 connections (redirect plus domain) and no follow. First case: 1 for the
        // domain plus 1 for the registrar's record.
        EXPECT_EQ(rdap.Accepted(), (c.redirected ? 2 : 1) + (c.shownAfterTheDomain.isEmpty() ? 0 : 1));
    }
}

TEST_F(RdapLookupTest, BootstrapFileThatCannotServe)
{
    const struct
    {
        const char *name;
        const char *content; // nullptr: no file
        QStringList lines;
    } cases[] = {
        {"missing file: no service, nothing said", nullptr, {}},
        {"broken file: said once", "{\"services\": [", {"RDAP not used: FILE is not an RDAP bootstrap file."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(Options.Rdap.BootstrapFile);
        if (c.content)
            Folder.Write(QStringLiteral("rdap.json"), c.content);
        // Falls to the root, whose server then refuses: the file is looked at twice.
        Options.Port = TestServer::ClosedPort();
        EXPECT_EQ(Run(QStringLiteral("x.orphan")), TLookupEnd::Failed);
        QStringList expected{"Looking for address: x.orphan"};
        for (const QString &line : c.lines)
            expected << QString(line).replace("FILE", Options.Rdap.BootstrapFile);
        expected << "Whois server for requested address:  127.0.0.1" << "Error: 10061 Connection refused" << "Done.";
        EXPECT_EQ(Log.Lines, expected);
    }
}

TEST_F(RdapLookupTest, TheLookupsTimeBoundsRdapToo)
{
    TlsTestServer rdap(LoopbackPki::Shared().Loopback, {RecordOfTheNameAsked()});
    WriteBootstrap(rdap.Port());
    SetValue(Settings, SettingsKeys::Rdap, qint32(TRdapMode::Prefer));
    // A limit of 0 leaves no time at all, so the RDAP query is reported as not made, the lookup
    // fails and the server accepts nothing.
    Options.LookupLimitMs = 0;
    EXPECT_EQ(Run(QStringLiteral("x.good")), TLookupEnd::Failed);
    EXPECT_EQ(Log.Lines, (QStringList{"Looking for address: x.good",
                                      "RDAP query " + Url(rdap.Port(), "rdap/domain/x.good")
                                          + " not made: the lookup has had its 0 seconds.",
                                      "Done."}));
    EXPECT_EQ(rdap.Accepted(), 0);
}

} // namespace
