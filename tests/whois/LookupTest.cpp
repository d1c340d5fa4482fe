#include "whois/Lookup.h"

#include "log/LogText.h"
#include "store/SettingsKeys.h"
#include "store/ValueConversion.h"
#include "whois/TestServer.h"

#include <gtest/gtest.h>

namespace {

// The log as a list of lines.
class RecordingLog : public LogSink
{
public:
    void Clear() override { Lines.clear(); }
    void AddLine(const QString &line) override { Lines << line; }
    void AppendToLog(const QString &text) override
    {
        Lines << SplitLogLines(text);
    }
    void ScrollLogToEnd() override { ++Scrolls; }

    QStringList Lines;
    int Scrolls = 0;
};

class LookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CreateDocument(Settings, QStringLiteral("settings")));
        ASSERT_TRUE(LoadDocumentFromText(Zones,
                                         QStringLiteral("<zones name=\"/\" servers=\"127.0.0.1\">"
                                                        "<item name=\".none\" inherit=\"false\" servers=\" \"/>"
                                                        "<item name=\".bad\" inherit=\"false\" servers=\"nameprobe-test.invalid\"/>"
                                                        "</zones>"),
                                         QStringLiteral("zones")));
        Options.Timeout = 300;
    }

    bool Run(const QString &typed)
    {
        return RunLookup(typed, Settings, Zones, Log, Options, Address);
    }

    XmlDocument Settings;
    XmlDocument Zones;
    RecordingLog Log;
    TLookupOptions Options;
    QString Address = QStringLiteral("before");
};

TEST_F(LookupTest, AsksTwiceWhenNoServerIsNamedAndShowsTheFirstAnswer)
{
    TestServer server({TestServer::Answer("first answer\r\n"), TestServer::Answer("second answer\r\n")});
    Options.Port = server.Port();

    EXPECT_TRUE(Run(QStringLiteral("  Example.COM \t")));
    EXPECT_EQ(server.Received(0), QByteArray("example.com\r\n"));
    EXPECT_EQ(server.Received(1), QByteArray("domain example.com\r\n"));
    EXPECT_EQ(Log.Lines, (QStringList{"Looking for address: example.com",
                                      "Whois server for requested address:  127.0.0.1", "first answer", "Done."}));
    EXPECT_EQ(Address, QStringLiteral("example.com"));
    EXPECT_EQ(Log.Scrolls, 0) << "AutoScroll is off when absent";
}

TEST_F(LookupTest, InternationalNameIsSentInItsAsciiForm)
{
    TestServer server({TestServer::Answer("a\r\n"), TestServer::Answer("b\r\n")});
    Options.Port = server.Port();
    SetValue(Settings, SettingsKeys::AutoScroll, true);

    Run(QStringLiteral("Пример.РФ"));
    EXPECT_EQ(server.Received(0), QByteArray("xn--e1afmkfd.xn--p1ai\r\n"));
    EXPECT_EQ(Log.Lines.first(), QStringLiteral("Looking for address: пример.рф"));
    EXPECT_EQ(Log.Scrolls, 3);
}

TEST_F(LookupTest, SecondAnswerReplacesTheFirstWhenItNamesAServer)
{
    TestServer server({TestServer::Answer("nothing here\r\n"), TestServer::Answer("Registrar Whois: whois.next.example\r\n")});
    Options.Port = server.Port();
    EXPECT_TRUE(Run(QStringLiteral("example.com")));
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{"Registrar Whois: whois.next.example", "Done."}));
}

TEST_F(LookupTest, FollowsReferralsWhenRecursive)
{
    // 127.0.0.1 names 127.0.0.2, which names itself: each asked once with the plain query.
    TestServer first({TestServer::Answer("Whois Server: 127.0.0.2\r\n")});
    TestServer second({TestServer::Answer("Registrar Whois: 127.0.0.2\r\nowner: someone\r\n")}, 8, "127.0.0.2", first.Port());
    Options.Port = first.Port();
    SetValue(Settings, SettingsKeys::Recursive, true);

    EXPECT_TRUE(Run(QStringLiteral("example.com")));
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{"Whois Server: 127.0.0.2", "Registrar Whois: 127.0.0.2",
                                             "owner: someone", "Done."}));
    EXPECT_EQ(first.Accepted(), 1);
    EXPECT_EQ(second.Accepted(), 1);
}

TEST_F(LookupTest, WithoutRecursionOnlyTheFirstAnswerIsShown)
{
    TestServer server({TestServer::Answer("Whois Server: 127.0.0.2\r\n")});
    Options.Port = server.Port();
    Run(QStringLiteral("example.com"));
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{"Whois Server: 127.0.0.2", "Done."}));
    EXPECT_EQ(server.Accepted(), 1);
}

TEST_F(LookupTest, ServersNamingEachOtherEndTheChain)
{
    TestServer first({TestServer::Answer("Whois Server: 127.0.0.2\r\n"), TestServer::Answer("Whois Server: 127.0.0.2\r\n")});
    TestServer second({TestServer::Answer("Whois Server: 127.0.0.1\r\n")}, 8, "127.0.0.2", first.Port());
    Options.Port = first.Port();
    SetValue(Settings, SettingsKeys::Recursive, true);

    Run(QStringLiteral("loop.example"));
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{"Whois Server: 127.0.0.2", "Whois Server: 127.0.0.1", "Done."}));
    EXPECT_EQ(first.Accepted(), 1);
}

TEST_F(LookupTest, FailuresBecomeErrorLines)
{
    const auto partialThenSilent = [](TestServer::Connection &connection) {
        connection.ReadLine();
        connection.Send("partial\r\n");
        connection.WaitForClose();
    };
    TestServer server({partialThenSilent, partialThenSilent});
    Options.Port = server.Port();
    EXPECT_FALSE(Run(QStringLiteral("slow.example")));
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{"partial", "Error: 10060 Connection timed out", "Done."}));

    Options.Port = TestServer::ClosedPort();
    EXPECT_FALSE(Run(QStringLiteral("refused.example")));
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{"Error: 10061 Connection refused", "Done."}));

    EXPECT_FALSE(Run(QStringLiteral("name.bad")));
    ASSERT_EQ(Log.Lines.size(), 4);
    EXPECT_TRUE(Log.Lines[2] == QStringLiteral("Error: 11001 Host not found")
                || Log.Lines[2] == QStringLiteral("Error: 11002 Non authoritative - host not found"))
        << Log.Lines[2].toStdString();
}

TEST_F(LookupTest, NoServerAndBlankInput)
{
    EXPECT_TRUE(Run(QStringLiteral("a.none")));
    EXPECT_EQ(Log.Lines,
              (QStringList{"Looking for address: a.none", "Whois server for requested address:  ", "Done."}));
    EXPECT_EQ(Address, QStringLiteral("a.none"));

    Address = QStringLiteral("kept");
    EXPECT_TRUE(Run(QStringLiteral(" \t ")));
    EXPECT_TRUE(Log.Lines.isEmpty());
    EXPECT_EQ(Address, QStringLiteral("kept"));
}

TEST_F(LookupTest, BadSettingFailsWhereItIsFirstUsed)
{
    SetValue(Settings, SettingsKeys::AutoScroll, QStringLiteral("often"));
    EXPECT_THROW(Run(QStringLiteral("a.none")), EConvertError);
    EXPECT_EQ(Log.Lines.size(), 2) << "the header lines come before the first use";
    EXPECT_EQ(Address, QStringLiteral("before"));
}

} // namespace
