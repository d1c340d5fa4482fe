/*
 * Tests the ordinary course of a lookup against local TestServers. They cover which query goes
 * out, and how a name whose answer names no server is asked again with "domain ". They also cover
 * when referrals are followed, how failures and empty zones appear in the log, and how answer
 * bytes are decoded line by line. Each test points Options.Port at its servers, runs the fixture's
 * lookup and compares the RecordingLog lines, Address and the count of connections each server
 * accepted.
 */
#include "LookupFixture.h"

#include "store/ValueConversion.h"
#include "whois/TextDecoding.h"

namespace {

// The first answer names no server, so the lookup asks again with the "domain " prefix; the second
// answer names none either, so the first answer is the one shown.
TEST_F(LookupTest, AsksTwiceWhenNoServerIsNamedAndShowsTheFirstAnswer)
{
    TestServer server({TestServer::Answer("first answer\r\n"), TestServer::Answer("second answer\r\n")});
    Options.Port = server.Port();

    // Blanks around the name are trimmed and the name is lower-cased before it is sent.
    EXPECT_EQ(Run(QStringLiteral("  Example.COM \t")), TLookupEnd::Clean);
    EXPECT_EQ(server.Received(0), QByteArray("example.com\r\n"));
    EXPECT_EQ(server.Received(1), QByteArray("domain example.com\r\n"));
    // The server line keeps two spaces after its colon, and the second answer never reaches the
    // log.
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
    // The log shows the lower-cased Unicode name, while the wire carries its xn-- form.
    EXPECT_EQ(Log.Lines.first(), QStringLiteral("Looking for address: пример.рф"));
    EXPECT_EQ(Log.Scrolls, 3);
}

TEST_F(LookupTest, SecondAnswerReplacesTheFirstWhenItNamesAServer)
{
    TestServer server({TestServer::Answer("nothing here\r\n"), TestServer::Answer("Registrar Whois: whois.next.example\r\n")});
    Options.Port = server.Port();
    EXPECT_EQ(Run(QStringLiteral("example.com")), TLookupEnd::Clean);
    // The second answer names a server, so it is shown in place of the first; mid(2) skips the two
    // header lines.
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{"Registrar Whois: whois.next.example", "Done."}));
}

TEST_F(LookupTest, FollowsReferralsWhenRecursive)
{
    // 127.0.0.1 names 127.0.0.2, which names itself: each asked once with the plain query.
    TestServer first({TestServer::Answer("Whois Server: 127.0.0.2\r\n")});
    TestServer second({TestServer::Answer("Registrar Whois: 127.0.0.2\r\nowner: someone\r\n")}, 8, "127.0.0.2", first.Port());
    Options.Port = first.Port();
    SetValue(Settings, SettingsKeys::Recursive, true);

    EXPECT_EQ(Run(QStringLiteral("example.com")), TLookupEnd::Clean);
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{"Whois Server: 127.0.0.2", "Registrar Whois: 127.0.0.2",
                                             "owner: someone", "Done."}));
    EXPECT_EQ(first.Accepted(), 1);
    EXPECT_EQ(second.Accepted(), 1);
}

// The referral is shown but not followed, and because it names a server there is no second query
// either, so one session is enough.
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
    // The session sends one line, then holds the connection open, so only the 300 ms timeout ends
    // the read; the partial line still reaches the log.
    const auto partialThenSilent = [](TestServer::Connection &connection) {
        connection.ReadLine();
        connection.Send("partial\r\n");
        connection.WaitForClose();
    };
    TestServer server({partialThenSilent, partialThenSilent});
    Options.Port = server.Port();
    EXPECT_EQ(Run(QStringLiteral("slow.example")), TLookupEnd::Failed);
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{"partial", "Error: 10060 Connection timed out", "Done."}));

    // ClosedPort gives a port with nothing listening on it, so the connect is refused.
    Options.Port = TestServer::ClosedPort();
    EXPECT_EQ(Run(QStringLiteral("refused.example")), TLookupEnd::Failed);
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{"Error: 10061 Connection refused", "Done."}));

    EXPECT_EQ(Run(QStringLiteral("name.bad")), TLookupEnd::Failed);
    ASSERT_EQ(Log.Lines.size(), 4);
    // Which of the two resolver errors comes back depends on the machine's DNS, so either one is
    // accepted.
    EXPECT_TRUE(Log.Lines[2] == QStringLiteral("Error: 11001 Host not found")
                || Log.Lines[2] == QStringLiteral("Error: 11002 Non authoritative - host not found"))
        << Log.Lines[2].toStdString();
}

TEST_F(LookupTest, NoServerAndBlankInput)
{
    // The servers of the .none zone are only a blank, so the server line ends after its two spaces
    // and nothing is asked, yet the result is NoServer and Address still takes the name.
    EXPECT_EQ(Run(QStringLiteral("a.none")), TLookupEnd::NoServer);
    EXPECT_EQ(Log.Lines,
              (QStringList{"Looking for address: a.none", "Whois server for requested address:  ", "Done."}));
    EXPECT_EQ(Address, QStringLiteral("a.none"));

    Address = QStringLiteral("kept");
    // A name made only of blanks does nothing at all: no lines are written and Address is left
    // alone.
    EXPECT_EQ(Run(QStringLiteral(" \t ")), TLookupEnd::Clean);
    EXPECT_TRUE(Log.Lines.isEmpty());
    EXPECT_EQ(Address, QStringLiteral("kept"));
}

TEST_F(LookupTest, BadSettingFailsWhereItIsFirstUsed)
{
    // An AutoScroll value that is not a boolean throws EConvertError out of RunLookup instead of
    // becoming an error line.
    SetValue(Settings, SettingsKeys::AutoScroll, QStringLiteral("often"));
    EXPECT_THROW(Run(QStringLiteral("a.none")), EConvertError);
    EXPECT_EQ(Log.Lines.size(), 2) << "the header lines come before the first use";
    EXPECT_EQ(Address, QStringLiteral("before"));
}

TEST_F(LookupTest, ReferLineOfTheRootServerLeadsToTheRegistry)
{
    const QByteArray iana = "% IANA WHOIS server\r\nrefer:        127.0.0.2\r\n\r\ndomain:       EXAMPLE\r\n";
    const struct
    {
        bool recursive;
        QStringList lines;
        int registryAsked;
    } cases[] = {
        {false, {"% IANA WHOIS server", "refer:        127.0.0.2", "", "domain:       EXAMPLE", "Done."}, 0},
        // The registry names nobody, so it is asked a second time with "domain ".
        {true, {"% IANA WHOIS server", "refer:        127.0.0.2", "", "domain:       EXAMPLE", "Domain Name: X.EXAMPLE", "Done."}, 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.recursive);
        // The root is given a spare session: its refer line counts as naming a server, so no
        // "domain " retry is ever sent to it.
        TestServer root({TestServer::Answer(iana), TestServer::Answer(iana)});
        TestServer registry({TestServer::Answer("Domain Name: X.EXAMPLE\r\n"), TestServer::Answer("")}, 8, "127.0.0.2",
                            root.Port());
        Options.Port = root.Port();
        SetValue(Settings, SettingsKeys::Recursive, c.recursive);
        EXPECT_EQ(Run(QStringLiteral("x.example")), TLookupEnd::Clean);
        EXPECT_EQ(Log.Lines.mid(2), c.lines);
        EXPECT_EQ(root.Accepted(), 1) << "a root that names the registry is not asked again";
        // Without recursion the registry is never asked; with it, the registry's answer names
        // nobody, so the registry is asked twice and its first answer follows the root's.
        EXPECT_EQ(registry.Accepted(), c.registryAsked);
    }
}

TEST_F(LookupTest, EachAnswerLineIsDecodedByItself)
{
    // One answer mixes encodings, so each line is decoded on its own; a byte-order mark at the
    // start of a line is kept as U+FEFF.
    TestServer server({TestServer::Answer("\xD0\x98\xD0\xBC\xD1\x8F: \xD0\xBF\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80\r\n"
                                          "Soci\xE9t\xE9: Caf\xE9\r\n"
                                          "\xEF\xBB\xBFmarked\n"
                                          "\xE2\x82\xAC 5\r\n"),
                       TestServer::Answer("")});
    Options.Port = server.Port();
    Run(QStringLiteral("mixed.example"));
    EXPECT_EQ(Log.Lines.mid(2), (QStringList{QString::fromUtf16(u"Имя: пример"), QString::fromUtf16(u"Société: Café"),
                                             QChar(0xFEFF) + QStringLiteral("marked"), QString::fromUtf16(u"€ 5"), "Done."}));
}

TEST_F(LookupTest, LargeAnswerReachesTheLogAsIfWhole)
{
    // Larger than the lookup decodes at a time: CR LF line ends that must stay whole,
    // a line of each encoding, and a referral on the very last line.
    QByteArray answer;
    for (int i = 0; i < 40000; ++i)
        answer += "line " + QByteArray::number(i) + (i % 2 ? ": Soci\xE9t\xE9\r\n" : ": \xD0\xBF\r\n");
    const struct
    {
        const char *name;
        qsizetype nulAt;
    } cases[] = {{"plain", -1}, {"with a NUL", answer.size() / 2}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = answer;
        // A NUL in the middle must neither cut the log short nor hide the referral on the last
        // line.
        if (c.nulAt >= 0)
            bytes[c.nulAt] = '\0';
        bytes += "Registrar Whois: whois.tail.example\r\n";
        TestServer server({TestServer::Answer(bytes)});
        Options.Port = server.Port();
        Run(QStringLiteral("large.example"));
        // The expected lines come from decoding the whole answer at once and splitting it, so the
        // lookup's piecewise handling has to match that exactly.
        EXPECT_EQ(Log.Lines.mid(2), SplitLogLines(DecodeWireText(bytes)) << "Done.");
        // One connection means no "domain " retry was made, which shows that the last line's
        // referral was seen past the NUL.
        EXPECT_EQ(server.Accepted(), 1) << "the referral past the NUL still counts";
    }
}

TEST_F(LookupTest, BracketedIpv6ServerIsAsked)
{
    TestServer server({TestServer::Answer("over IPv6\r\n"), TestServer::Answer("")}, 8, "::1");
    // The test is skipped where ::1 cannot be bound.
    if (!server.Listening())
        GTEST_SKIP() << "no IPv6 loopback on this machine";
    Options.Port = server.Port();
    EXPECT_EQ(Run(QStringLiteral("x.v6")), TLookupEnd::Clean);
    // The server line shows the zone's bracketed form as it is written.
    EXPECT_EQ(Log.Lines, (QStringList{"Looking for address: x.v6", "Whois server for requested address:  [::1]",
                                      "over IPv6", "Done."}));
}

} // namespace
