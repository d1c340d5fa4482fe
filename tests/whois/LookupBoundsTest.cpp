/*
 * Tests the limits a lookup keeps: how many servers a referral chain may reach, how long one
 * lookup may run, which characters a typed name may hold, and what happens when writing to the log
 * fails. Each test scripts a TestServer with one session per connection it allows and points
 * Options.Port at it. It then runs the lookup through the LookupTest fixture and checks the
 * RecordingLog lines, how many connections the server accepted and whether Address changed.
 * StarvedLog counts calls to the log and throws std::bad_alloc at a chosen one.
 */
#include "LookupFixture.h"

#include <new>

namespace {

using Connection = TestServer::Connection;

// Each answer names the next spelling, so no name repeats and only the bound can end the chain;
// two spare sessions show that the lookup stops even though more servers would answer.
TEST_F(LookupTest, ChainOfFreshServersStopsAtTheBound)
{
    // Every spelling of 127.0.0.1 with one more leading zero is a new name to the lookup.
    const auto spelling = [](int zeros) { return "127.0.0." + QByteArray(zeros, '0') + "1"; };
    std::vector<TestServer::Session> sessions;
    for (int i = 1; i <= MaxChainServers + 2; ++i)
        sessions.push_back(TestServer::Answer("Whois Server: " + spelling(i) + "\r\n"));
    TestServer server(sessions, 16);
    Options.Port = server.Port();
    SetValue(Settings, SettingsKeys::Recursive, true);

    EXPECT_EQ(Run(QStringLiteral("chain.example")), TLookupEnd::Failed);
    EXPECT_EQ(server.Accepted(), MaxChainServers);
    // The log holds two header lines, one answer line from each of the MaxChainServers servers
    // asked, then the refusal line and "Done.".
    ASSERT_EQ(Log.Lines.size(), 2 + MaxChainServers + 2);
    // The last answer shown names the next spelling, and that is the referral refused in the line
    // after it.
    EXPECT_EQ(Log.Lines[2 + MaxChainServers - 1], QLatin1String("Whois Server: " + spelling(MaxChainServers)));
    EXPECT_EQ(Log.Lines.mid(2 + MaxChainServers),
              (QStringList{QLatin1String("Referral to " + spelling(MaxChainServers) +
                                         " not followed: one lookup asks at most 10 servers."),
                           "Done."}));
    // Address still takes the typed name, although the lookup ended Failed.
    EXPECT_EQ(Address, QStringLiteral("chain.example"));
}

TEST_F(LookupTest, TimeBoundEndsTheLookup)
{
    // The whole lookup may take 500 ms, so the endless trickle below can only be ended by this
    // bound; the refusal message writes it as 0.5 seconds.
    Options.LookupLimitMs = 500;
    SetValue(Settings, SettingsKeys::Recursive, true);
    const struct
    {
        const char *name;
        QByteArray head; // sent before the trickle
        QStringList tail;
    } cases[] = {
        // No referral, yet no second query either: the time is up.
        {"trickle", "", {"Error: 10060 Connection timed out", "Done."}},
        // A partial answer's referral is followed, but not past the bound.
        {"trickle after a referral",
         "Whois Server: whois.example-registrar.test\r\n",
         {"Error: 10060 Connection timed out",
          "Referral to whois.example-registrar.test not followed: the lookup has had its 0.5 seconds.", "Done."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray head = c.head;
        // After its head, the first session sends "x" every 50 ms without end; the second session
        // would answer a second query, but it should never be reached.
        TestServer server({[head](Connection &connection) {
                               connection.ReadLine();
                               connection.Send(head);
                               connection.SendForever("x", std::chrono::milliseconds(50));
                           },
                           TestServer::Answer("second query\r\n")});
        Options.Port = server.Port();

        EXPECT_EQ(Run(QStringLiteral("slow.example")), TLookupEnd::Failed);
        // One connection only: once the time is up, neither the "domain " query nor the referral
        // is asked.
        EXPECT_EQ(server.Accepted(), 1);
        const int headLines = c.head.isEmpty() ? 0 : 1;
        // The log holds two header lines, the head's line if there is one, one line of trickled
        // x's, then the tail.
        ASSERT_EQ(Log.Lines.size(), 2 + headLines + 1 + c.tail.size());
        const QString trickled = Log.Lines[2 + headLines];
        EXPECT_FALSE(trickled.isEmpty());
        // At least one x arrived and nothing else did: what came before the time ran out is shown,
        // not dropped.
        EXPECT_EQ(trickled, QString(trickled.size(), QLatin1Char('x'))) << "what arrived is kept";
        EXPECT_EQ(Log.Lines.mid(3 + headLines), c.tail);
    }
}

TEST_F(LookupTest, NamesWithControlCharactersAreRefused)
{
    TestServer server({TestServer::Answer("answer\r\n"), TestServer::Answer("")});
    Options.Port = server.Port();
    const struct
    {
        QString typed;
        const char *code;
    } cases[] = {
        {QStringLiteral("example.com\r\nevil.example"), "000D"},
        {QStringLiteral("a\tb.example"), "0009"},
        {QStringLiteral("a\x1B[31m.example"), "001B"},
        {QStringLiteral("a\x7F.example"), "007F"},
        {QStringView(u"a\0b.example", 11).toString(), "0000"},
    };
    // Each name is refused before any line is written or Address is touched; the message gives the
    // offending character as U+ and four upper-case hex digits.
    for (const auto &c : cases) {
        EXPECT_EQ(Run(c.typed), TLookupEnd::Failed) << c.code;
        EXPECT_EQ(Log.Lines, QStringList{QStringLiteral("Error: the name holds the control character U+%1; "
                                                        "nothing was asked.").arg(QLatin1String(c.code))});
        EXPECT_EQ(Address, QStringLiteral("before"));
    }
    // No case made a connection, so both scripted sessions are still unused.
    EXPECT_EQ(server.Accepted(), 0);

    // At the ends they are trimmed away like blanks.
    EXPECT_EQ(Run(QStringLiteral("\r\n\texample.com\r\n")), TLookupEnd::Clean);
    // Control characters at the ends are trimmed away, and only the bare name goes out, followed
    // by CR LF.
    EXPECT_EQ(server.Received(0), QByteArray("example.com\r\n"));
}

// A log that runs out of memory at its Nth call, as a huge answer could make it.
class StarvedLog : public RecordingLog
{
public:
    // failAt is the 1-based call that throws; a count that is never reached leaves the log working
    // like RecordingLog.
    explicit StarvedLog(int failAt)
        : m_failAt(failAt)
    {
    }
    void AddLine(const QString &line) override
    {
        // The count comes before the record, so the failing call's line is never kept.
        Count();
        RecordingLog::AddLine(line);
    }
    void AppendToLog(const QString &text) override
    {
        Count();
        RecordingLog::AppendToLog(text);
    }

private:
    // Both write paths share this one count, so AddLine and AppendToLog calls are numbered
    // together.
    void Count()
    {
        if (++m_calls == m_failAt)
            throw std::bad_alloc();
    }
    int m_failAt;
    int m_calls = 0;
};

TEST_F(LookupTest, AllocationFailureBecomesAnErrorLine)
{
    const QString outOfMemory = QStringLiteral("Error: out of memory; the lookup ends here.");
    const struct
    {
        int failAt; // 1, 2: header lines; 3: the answer; 4: "Done."
        QStringList lines;
        const char *address;
    } cases[] = {
        {1, {outOfMemory}, "before"},
        {3, {"Looking for address: example.com", "Whois server for requested address:  127.0.0.1", outOfMemory},
         "before"},
        // The address is taken just before the last line.
        {4,
         {"Looking for address: example.com", "Whois server for requested address:  127.0.0.1", "answer",
          outOfMemory},
         "example.com"},
    };
    // Each case gets a fresh server, because a lookup uses up the sessions it connects to.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.failAt);
        TestServer server({TestServer::Answer("answer\r\n"), TestServer::Answer("")});
        Options.Port = server.Port();
        StarvedLog log(c.failAt);
        Address = QStringLiteral("before");
        // RunLookup is called directly so that the StarvedLog takes the place of the fixture's
        // log.
        EXPECT_EQ(RunLookup(QStringLiteral("example.com"), Settings, Zones, log, Options, Address),
                  TLookupEnd::Failed);
        // The bad_alloc never escapes: the lookup ends Failed, and the out-of-memory line, written
        // by a later call that succeeds, stands where the lost line would be.
        EXPECT_EQ(log.Lines, c.lines);
        // Address changes only in the case where the failure comes at "Done.", after the answer
        // was shown.
        EXPECT_EQ(Address, QLatin1String(c.address));
    }
}

} // namespace
