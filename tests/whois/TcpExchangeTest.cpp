/*
 * Tests a single TCP exchange run by exchange_test::Run: the query that is sent, and the answer
 * text and status code for each way a server can end. It also covers bracketed IPv6 hosts, keeping
 * the raw answer bytes, and the limits on connect time, answer size and exchange time. Each case
 * scripts a TestServer session and checks the TCallbackParams that come back, often together with
 * the elapsed time.
 */
#include "ExchangeRunner.h"
#include "TestServer.h"

#include "whois/TextDecoding.h"
#include "whois/WinsockStatus.h"

#include <gtest/gtest.h>

namespace {

using Connection = TestServer::Connection;

// The query holds a non-ASCII letter, so every case also checks that it goes out as UTF-8 followed
// by CR LF.
TThreadParams TcpRequest(int port, int timeoutMs = 300)
{
    TThreadParams request;
    request.Mode = rmTCP;
    request.Timeout = timeoutMs;
    request.Host = QStringLiteral("127.0.0.1");
    request.Port = port;
    request.Query = QStringLiteral("bücher.example");
    return request;
}

TEST(TcpExchange, HowTheAnswerEnds)
{
    const struct
    {
        const char *name;
        TestServer::Session session;
        QString text;
        int status;
        qint64 minElapsedMs;
    } cases[] = {
        {"three blocks then close",
         [](Connection &c) {
             c.ReadLine();
             for (const char *block : {"one\n", "two\n", "three\n"}) {
                 c.Send(block);
                 c.Pause(30);
             }
         },
         QStringLiteral("one\ntwo\nthree\n"), 10054, 0},
        {"close without a word", [](Connection &c) { c.ReadLine(); }, QString(), 10054, 0},
        {"silent",
         [](Connection &c) {
             c.ReadLine();
             c.WaitForClose();
         },
         QString(), 10060, 250},
        {"partial then silent",
         [](Connection &c) {
             c.ReadLine();
             c.Send("partial");
             c.WaitForClose();
         },
         QStringLiteral("partial"), 10060, 250},
        {"reset",
         [](Connection &c) {
             c.ReadLine();
             c.ResetOnClose();
         },
         QString(), 10054, 0},
        {"UTF-8 split across blocks",
         [](Connection &c) {
             c.ReadLine();
             // A UTF-8 sequence split between two sends is joined again before decoding, rather
             // than becoming two bad characters.
             c.Send("Dom\xC3");
             c.Pause(50);
             c.Send("\xA9ne\n");
         },
         QString::fromUtf16(u"Doméne\n"), 10054, 0},
        {"Latin-1 answer",
         [](Connection &c) {
             c.ReadLine();
             // The answer is not UTF-8 as a whole, so one fallback decoding covers both sends,
             // including the byte sent alone.
             c.Send("Soci\xE9t\xE9 ");
             c.Send("\x80\n");
         },
         QString::fromUtf16(u"Société €\n"), 10054, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server({c.session});
        qint64 elapsed = 0;
        const TCallbackParams outcome = exchange_test::Run(TcpRequest(server.Port()), &elapsed);
        EXPECT_EQ(outcome.Text, c.text);
        // A close by the server, with or without data, and a reset all give 10054; only silence
        // past the 300 ms timeout gives 10060, which is why those two cases must take at least 250
        // ms.
        EXPECT_EQ(outcome.StatusCode, c.status);
        EXPECT_EQ(outcome.StatusText, WinsockStatusText(c.status));
        EXPECT_TRUE(outcome.Reserved.isEmpty());
        EXPECT_GE(elapsed, c.minElapsedMs);
        EXPECT_LT(elapsed, 5000);
        EXPECT_EQ(server.Received(0), QByteArray("b\xC3\xBC" "cher.example\r\n"));
    }
}

TEST(TcpExchange, AnswerBytesAndBracketedAddresses)
{
    const struct
    {
        const char *host; // the server listens on the address inside any brackets
        bool keepBytes;
    } cases[] = {{"127.0.0.1", true}, {"::1", false}, {"[::1]", false}, {"[::1]", true}};
    const QByteArray answer = "Soci\xE9t\xE9\r\n\xD0\xBF\r\n";
    for (const auto &c : cases) {
        SCOPED_TRACE(c.host);
        QByteArray address(c.host);
        // The listener needs the bare address, while the request keeps whichever form the case
        // gives.
        address.replace('[', "").replace(']', "");
        TestServer server({TestServer::Answer(answer)}, 8, address.constData());
        if (!server.Listening())
            GTEST_SKIP() << "no IPv6 loopback on this machine";
        TThreadParams request = TcpRequest(server.Port());
        request.Host = QString::fromLatin1(c.host);
        // With KeepAnswerBytes set, the answer arrives undecoded in AnswerBytes and Text stays
        // empty; without it, Text holds the decoded answer and AnswerBytes is empty.
        request.KeepAnswerBytes = c.keepBytes;
        const TCallbackParams outcome = exchange_test::Run(request);
        EXPECT_EQ(outcome.StatusCode, 10054);
        EXPECT_EQ(outcome.AnswerBytes, c.keepBytes ? answer : QByteArray());
        EXPECT_EQ(outcome.Text, c.keepBytes ? QString() : DecodeWireText(answer));
    }

    // Brackets around anything but an IPv6 address are no way to write a host.
    TThreadParams request = TcpRequest(43);
    // No server is needed here: the bracketed IPv4 form fails as a host lookup, with either
    // resolver code.
    request.Host = QStringLiteral("[127.0.0.1]");
    const TCallbackParams outcome = exchange_test::Run(request);
    EXPECT_TRUE(outcome.StatusCode == 11001 || outcome.StatusCode == 11002) << outcome.StatusCode;
}

TEST(TcpExchange, NoConnection)
{
    TCallbackParams outcome = exchange_test::Run(TcpRequest(TestServer::ClosedPort()));
    EXPECT_EQ(outcome.StatusCode, 10061);
    EXPECT_EQ(outcome.StatusText, QStringLiteral("Connection refused"));
    EXPECT_TRUE(outcome.Text.isEmpty());

    // Without DNS the resolver may only report a temporary failure.
    TThreadParams request = TcpRequest(43);
    request.Host = QStringLiteral("nameprobe-test.invalid");
    outcome = exchange_test::Run(request);
    EXPECT_TRUE(outcome.StatusCode == 11001 || outcome.StatusCode == 11002) << outcome.StatusCode;
    EXPECT_EQ(outcome.StatusText, WinsockStatusText(outcome.StatusCode));
    EXPECT_TRUE(outcome.Text.isEmpty());
}

TEST(TcpExchange, ConnectAttemptIsBounded)
{
    // A listener whose accept queue is full drops further connection attempts.
    TestServer server({}, 0);
    // Three non-blocking connects fill the listener's queue, and they stay open until the exchange
    // is over, so the request's own connect cannot complete.
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(server.Port()));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        fillers.push_back(fd);
    }
    TThreadParams request = TcpRequest(server.Port());
    // It is this connect limit, not the 300 ms read timeout, that ends the exchange, so the
    // exchange must take at least 350 ms and report 10060.
    request.Limits.ConnectLimitMs = 400;
    qint64 elapsed = 0;
    const TCallbackParams outcome = exchange_test::Run(request, &elapsed);
    for (const int fd : fillers)
        ::close(fd);
    EXPECT_EQ(outcome.StatusCode, 10060);
    EXPECT_GE(elapsed, 350);
    EXPECT_LT(elapsed, 5000);
}

TEST(TcpExchange, HostilePeerIsCutOff)
{
    {
        SCOPED_TRACE("endless answer");
        TestServer server({[](Connection &c) {
            c.ReadLine();
            c.SendForever("0123456789");
        }});
        TThreadParams request = TcpRequest(server.Port());
        // The answer is cut at exactly 1000 bytes: Text keeps 100 copies of the ten digits and the
        // status is 10055.
        request.Limits.MaxAnswerBytes = 1000;
        const TCallbackParams outcome = exchange_test::Run(request);
        EXPECT_EQ(outcome.StatusCode, 10055);
        EXPECT_EQ(outcome.StatusText, QStringLiteral("No buffer space available"));
        EXPECT_EQ(outcome.Text, QStringLiteral("0123456789").repeated(100));
    }
    {
        SCOPED_TRACE("trickle");
        TestServer server({[](Connection &c) {
            c.ReadLine();
            c.SendForever("x", std::chrono::milliseconds(50));
        }});
        TThreadParams request = TcpRequest(server.Port());
        // Each byte arrives well within the 300 ms read timeout, so only this 600 ms limit ends
        // the exchange; the x's that trickled in, at least three of them, are kept.
        request.Limits.ExchangeLimitMs = 600;
        qint64 elapsed = 0;
        const TCallbackParams outcome = exchange_test::Run(request, &elapsed);
        EXPECT_EQ(outcome.StatusCode, 10060);
        EXPECT_EQ(outcome.StatusText, QStringLiteral("Connection timed out"));
        EXPECT_GE(outcome.Text.size(), 3);
        EXPECT_EQ(outcome.Text, QString(outcome.Text.size(), QLatin1Char('x')));
        EXPECT_GE(elapsed, 550);
        EXPECT_LT(elapsed, 5000);
    }
}

} // namespace
