/*
 * Exercises RunRdapExchange against a local TLS server whose scripted sessions answer accepted
 * connections in turn. It checks the exact request bytes the server receives, and how an answer
 * becomes a status, reason, Retry-After and body. It also checks how redirects are followed, how
 * certificate and transport failures are worded, and how time and size limits end an exchange.
 * Helpers build each request with the shared loopback CA file and put the server's port in place
 * of "PORT" in URLs and expected texts. The last test takes the same path through QueryRdap and
 * StartRdapRequest, then waits until LiveRdapWorkerCount reaches zero.
 */
#include "QtPrinting.h"
#include "Fixtures.h"
#include "LoopbackPki.h"
#include "TempFolder.h"
#include "TlsTestServer.h"
#include "whois/TestServer.h"

#include "rdap/RdapExchange.h"
#include "rdap/RdapText.h"
#include "rdap/RdapWorker.h"

#include <QElapsedTimer>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Session = TlsTestServer::Session;
using Connection = TlsTestServer::Connection;

// One loopback PKI shared by every test: it supplies the CA file, the Loopback server identity,
// the Pki issuer and a Folder for scratch paths.
const LoopbackPki &Shared()
{
    return LoopbackPki::Shared();
}

QByteArray WithPort(QByteArray text, int port)
{
    return text.replace("PORT", QByteArray::number(port));
}

TRdapRequest Request(const QByteArray &url, int port)
{
    TRdapRequest request;
    request.URL = QString::fromUtf8(WithPort(url, port));
    // Generous defaults of 2 s per wait and 10 s for the whole exchange; the bounds tests lower
    // both.
    request.Timeout = 2000;
    request.CaFile = Shared().CaFile;
    request.Limits.ExchangeLimitMs = 10000;
    return request;
}

QByteArray Target(const QByteArray &request)
{
    // Splitting the whole request on spaces makes word 1 the request target: "GET /a
    // HTTP/1.1\r\n..." gives "/a". Text with no space gives an empty array.
    const QList<QByteArray> words = request.split(' ');
    return words.size() > 1 ? words[1] : QByteArray();
}

TEST(RdapExchange, RequestAsTheServerSeesIt)
{
    const struct
    {
        const char *url;
        const char *hostHeader;
        const char *serverName;
    } cases[] = {
        {"https://localhost:PORT/rdap/domain/xn--bcher-kva.example", "localhost:PORT", "localhost"},
        {"https://127.0.0.1:PORT/rdap/domain/xn--bcher-kva.example", "127.0.0.1:PORT", ""}, // no SNI for an address
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        TlsTestServer server(Shared().Loopback,
                             {TlsTestServer::Respond("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}")});
        const TRdapOutcome outcome = RunRdapExchange(Request(c.url, server.Port()));
        EXPECT_EQ(outcome.Failure, QString());
        EXPECT_EQ(outcome.StatusCode, 200);
        // The Host header keeps the port, while the expected server name has none. The request
        // asks for RDAP JSON and closes the connection after one answer.
        EXPECT_EQ(server.Received(0), WithPort(QByteArray("GET /rdap/domain/xn--bcher-kva.example HTTP/1.1\r\nHost: ")
                                                   + c.hostHeader
                                                   + "\r\nAccept: application/rdap+json\r\nUser-Agent: Nameprobe\r\n"
                                                     "Connection: close\r\n\r\n",
                                               server.Port()));
        EXPECT_EQ(server.ServerName(0), QByteArray(c.serverName));
    }
}

TEST(RdapExchange, AnswersArriveAsSent)
{
    // The body of the 404 case is a JSON error object, and it must reach Body unchanged like any
    // other answer.
    const QByteArray notFound = R"({"errorCode":404,"title":"Not Found"})";
    const struct
    {
        const char *name;
        QByteArray response;
        bool closeNotify;
        int code;
        const char *reason;
        const char *retryAfter;
        QByteArray body;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, 200, "OK", "", "hello"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", true,
         200, "OK", "", "hello world"},
        {"to the end, close_notify", "HTTP/1.1 200 OK\r\n\r\nto the end", true, 200, "OK", "", "to the end"},
        {"to the end, no close_notify", "HTTP/1.1 200 OK\r\n\r\nto the end", false, 200, "OK", "", "to the end"},
        {"404 with RDAP error",
         "HTTP/1.1 404 Not Found\r\nContent-Type: application/rdap+json\r\nContent-Length: "
             + QByteArray::number(notFound.size()) + "\r\n\r\n" + notFound,
         true, 404, "Not Found", "", notFound},
        {"429", "HTTP/1.1 429 Too Many Requests\r\nRetry-After: 120\r\nContent-Length: 0\r\n\r\n", true, 429,
         "Too Many Requests", "120", ""},
        {"no reason phrase", "HTTP/1.1 500 \r\nContent-Length: 0\r\n\r\n", true, 500, "Internal Server Error", "", ""},
        {"interim response first", "HTTP/1.1 103 Early Hints\r\nLink: </x>\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok",
         true, 200, "OK", "", "ok"},
        {"Location without a redirect status", "HTTP/1.1 200 OK\r\nLocation: /else\r\nContent-Length: 4\r\n\r\nhere", true,
         200, "OK", "", "here"},
    };
    // The 500 case sends an empty reason phrase, and the standard phrase is expected instead. In
    // the 103 case the interim answer is passed over for the final 200. A Location header on a 200
    // is not treated as a redirect.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Copied into locals so that the session lambda captures its own values instead of the
        // loop variable.
        const QByteArray response = c.response;
        const bool closeNotify = c.closeNotify;
        TlsTestServer server(Shared().Loopback, {[response, closeNotify](Connection &connection) {
                                 connection.ReadRequest();
                                 connection.Send(response);
                                 // Without close_notify, the test expects a body read to the end
                                 // of the connection to be accepted all the same.
                                 if (!closeNotify)
                                     connection.CloseWithoutNotify();
                             }});
        const TRdapOutcome outcome = RunRdapExchange(Request("https://127.0.0.1:PORT/domain/a.test", server.Port()));
        EXPECT_EQ(outcome.Failure, QString());
        EXPECT_EQ(outcome.StatusCode, c.code);
        EXPECT_EQ(outcome.StatusText, QString::fromLatin1(c.reason));
        EXPECT_EQ(outcome.RetryAfter, QString::fromLatin1(c.retryAfter));
        EXPECT_EQ(outcome.Body, c.body);
    }
}

Session Redirect(const char *status, const char *location)
{
    // A redirect answer with an empty body, so only the status and Location matter.
    return TlsTestServer::Respond(QByteArray("HTTP/1.1 ") + status + "\r\nLocation: " + location
                                  + "\r\nContent-Length: 0\r\n\r\n");
}

// In "chain", "/b" resolves against /a, the absolute "/c/d" keeps the host, and "e?x=1" resolves
// against /c/d to /c/e?x=1. In "loop", /b leads back to /a, which was already visited, so the
// exchange stops at /b after two connections. In "too many", a limit of 2 allows /1 and /2, and
// the third redirect fails at /2. A redirect to plain http is refused without a second connection.
TEST(RdapExchange, RedirectsAreFollowedOverHttpsOnly)
{
    const struct
    {
        const char *name;
        std::vector<Session> sessions;
        int maxRedirects;
        const char *failure;
        const char *url; // where the exchange ended
        std::vector<QByteArray> targets;
    } cases[] = {
        {"chain",
         {Redirect("301 Moved Permanently", "/b"), Redirect("302 Found", "https://127.0.0.1:PORT/c/d"),
          Redirect("307 Temporary Redirect", "e?x=1"),
          TlsTestServer::Respond("HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\ndone")},
         10, "", "https://127.0.0.1:PORT/c/e?x=1", {"/a", "/b", "/c/d", "/c/e?x=1"}},
        {"loop", {Redirect("301 Moved Permanently", "/b"), Redirect("308 Permanent Redirect", "/a")}, 10,
         "redirect loop at https://127.0.0.1:PORT/a", "https://127.0.0.1:PORT/b", {"/a", "/b"}},
        {"too many", {Redirect("302 Found", "/1"), Redirect("302 Found", "/2"), Redirect("302 Found", "/3")}, 2,
         "too many redirects (more than 2)", "https://127.0.0.1:PORT/2", {"/a", "/1", "/2"}},
        {"down to plain HTTP", {Redirect("302 Found", "http://127.0.0.1:PORT/x")}, 10,
         "redirect to a non-HTTPS address refused: http://127.0.0.1:PORT/x", "https://127.0.0.1:PORT/a", {"/a"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TlsTestServer server(Shared().Loopback, c.sessions);
        TRdapRequest request = Request("https://127.0.0.1:PORT/a", server.Port());
        request.Limits.MaxRedirects = c.maxRedirects;
        const TRdapOutcome outcome = RunRdapExchange(request);
        EXPECT_EQ(outcome.Failure, QString::fromUtf8(WithPort(c.failure, server.Port())));
        EXPECT_EQ(outcome.URL, QString::fromUtf8(WithPort(c.url, server.Port())));
        // Only the cases that expect no failure go on to check the final answer.
        if (c.failure[0] == 0) {
            EXPECT_EQ(outcome.StatusCode, 200);
            EXPECT_EQ(outcome.Body, "done");
        }
        // Each request in the chain needs its own accepted connection, so the accepted count
        // equals the number of expected targets.
        EXPECT_EQ(std::size_t(server.Accepted()), c.targets.size());
        for (std::size_t i = 0; i < c.targets.size(); ++i)
            EXPECT_EQ(Target(server.Received(i)), c.targets[i]) << "request " << i;
    }
}

// Each case fails certificate checking, and the failure text names the host and the verifier's
// reason.
TEST(RdapExchange, CertificateProblemsAreNamedAndNothingIsAsked)
{
    const TestPki &pki = Shared().Pki;
    const struct
    {
        const char *name;
        TestPki::Identity identity;
        const char *url;
        bool trustTestCa;
        const char *failure;
    } cases[] = {
        {"another host name", pki.Issue({"DNS:other.example"}), "https://localhost:PORT/", true,
         "TLS certificate of localhost refused: hostname mismatch"},
        {"another address", pki.Issue({"DNS:localhost", "IP:127.0.0.2"}), "https://127.0.0.1:PORT/", true,
         "TLS certificate of 127.0.0.1 refused: IP address mismatch"},
        {"expired", pki.Issue({"IP:127.0.0.1"}, -2 * 86400, -86400), "https://127.0.0.1:PORT/", true,
         "TLS certificate of 127.0.0.1 refused: certificate has expired"},
        {"not yet valid", pki.Issue({"IP:127.0.0.1"}, 86400, 2 * 86400), "https://127.0.0.1:PORT/", true,
         "TLS certificate of 127.0.0.1 refused: certificate is not yet valid"},
        {"unknown authority", pki.IssueUntrusted({"IP:127.0.0.1"}), "https://127.0.0.1:PORT/", true,
         "TLS certificate of 127.0.0.1 refused: unable to get local issuer certificate"},
        {"test authority not passed in", Shared().Loopback, "https://127.0.0.1:PORT/", false,
         "TLS certificate of 127.0.0.1 refused: unable to get local issuer certificate"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TlsTestServer server(c.identity, {TlsTestServer::Respond("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}")});
        TRdapRequest request = Request(c.url, server.Port());
        // With the CA file cleared, the loopback identity's issuer is no longer found, and the
        // message matches the one for an untrusted issuer.
        if (!c.trustTestCa)
            request.CaFile.clear();
        const TRdapOutcome outcome = RunRdapExchange(request);
        EXPECT_EQ(outcome.Failure, QString::fromUtf8(c.failure));
        EXPECT_EQ(outcome.StatusCode, 0);
        // The server is expected to count no handshake and to receive no request bytes, so nothing
        // is sent to a refused peer.
        EXPECT_EQ(server.Handshakes(), 0);
        EXPECT_EQ(server.Received(0), QByteArray());
    }
}

TEST(RdapExchange, NoFallBackToPlainText)
{
    // A plain HTTP server on the port: the answer is never taken.
    TestServer plain({[](TestServer::Connection &connection) {
        connection.Send("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n{}");
        connection.WaitForClose();
    }});
    // An HTTPS request to a server that speaks plain HTTP ends as a handshake failure, and that
    // server's 200 is never reported.
    TRdapOutcome outcome = RunRdapExchange(Request("https://127.0.0.1:PORT/", plain.Port()));
    EXPECT_TRUE(outcome.Failure.startsWith("TLS handshake with 127.0.0.1 failed: ")) << outcome.Failure.toStdString();
    EXPECT_EQ(outcome.StatusCode, 0);

    // An http URL is refused outright, with the whole address in the message.
    outcome = RunRdapExchange(Request("http://127.0.0.1:PORT/domain/a.test", plain.Port()));
    EXPECT_EQ(outcome.Failure, "not an HTTPS address: http://127.0.0.1:" + QString::number(plain.Port()) + "/domain/a.test");

    TRdapRequest request = Request("https://127.0.0.1:PORT/", plain.Port());
    // The file name lies in the scratch folder and is never written, so reading it fails.
    request.CaFile = Shared().Folder.Path("absent.pem");
    outcome = RunRdapExchange(request);
    EXPECT_TRUE(outcome.Failure.startsWith("cannot read the CA file " + request.CaFile + ": "))
        << outcome.Failure.toStdString();
}

// Every case shortens the wait to 300 ms and the exchange to 1 s, and caps answers at 1 MiB.
TEST(RdapExchange, BoundsEndTheExchange)
{
    const QByteArray twoMiB(2 * 1024 * 1024, 'x');
    const struct
    {
        const char *name;
        Session session;
        const char *failure;
    } cases[] = {
        {"silent after the request",
         [](Connection &connection) {
             connection.ReadRequest();
             connection.WaitForClose();
         },
         "10060 Connection timed out"},
        {"trickling past the exchange limit",
         [](Connection &connection) {
             connection.ReadRequest();
             connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
             // One byte every 100 ms keeps each 300 ms wait satisfied, and 100000 bytes would take
             // far longer than the 1 s exchange limit, so that limit ends it. Stopping() and a
             // failed Send let the session end once the client has gone.
             while (!connection.Stopping() && connection.Send("x"))
                 std::this_thread::sleep_for(std::chrono::milliseconds(100));
         },
         "10060 Connection timed out"},
        {"length over the cap", TlsTestServer::Respond("HTTP/1.1 200 OK\r\nContent-Length: 2097152\r\n\r\n" + twoMiB),
         "10055 No buffer space available"},
        {"body to the end over the cap", TlsTestServer::Respond("HTTP/1.1 200 OK\r\n\r\n" + twoMiB),
         "10055 No buffer space available"},
        {"cut short", TlsTestServer::Respond("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly this"),
         "10054 Connection reset by peer"},
        {"no answer at all", [](Connection &connection) { connection.ReadRequest(); }, "10054 Connection reset by peer"},
        {"not HTTP", TlsTestServer::Respond("SSH-2.0-OpenSSH\r\n\r\n"), "no valid HTTP answer from 127.0.0.1 (bad version)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TlsTestServer server(Shared().Loopback, {c.session});
        TRdapRequest request = Request("https://127.0.0.1:PORT/", server.Port());
        request.Timeout = 300;
        request.Limits.ExchangeLimitMs = 1000;
        request.Limits.MaxAnswerBytes = 1024 * 1024;
        const TRdapOutcome outcome = RunRdapExchange(request);
        EXPECT_EQ(outcome.Failure, QString::fromUtf8(c.failure));
    }

    // A lookup's deadline ends an answer that would complete within the exchange's own limit.
    TlsTestServer slow(Shared().Loopback, {[](Connection &connection) {
                           connection.ReadRequest();
                           connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 30\r\n\r\n");
                           for (int i = 0; i < 30 && connection.Send("x"); ++i)
                               std::this_thread::sleep_for(std::chrono::milliseconds(100));
                       }});
    TRdapRequest bounded = Request("https://127.0.0.1:PORT/", slow.Port());
    bounded.Timeout = 300;
    bounded.Limits.ExchangeLimitMs = 60000;
    bounded.Limits.Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    const TRdapOutcome cut = RunRdapExchange(bounded);
    EXPECT_EQ(cut.Failure, "10060 Connection timed out");
    EXPECT_EQ(cut.StatusCode, 0);

    // Nothing listens on ClosedPort, so the connection itself is refused.
    const TRdapOutcome refused = RunRdapExchange(Request("https://127.0.0.1:PORT/", TestServer::ClosedPort()));
    EXPECT_EQ(refused.Failure, "10061 Connection refused");

    // A server that accepts and never takes part in the handshake.
    TestServer mute({[](TestServer::Connection &connection) { connection.WaitForClose(); }});
    TRdapRequest request = Request("https://127.0.0.1:PORT/", mute.Port());
    request.Timeout = 300;
    EXPECT_EQ(RunRdapExchange(request).Failure, "10060 Connection timed out");
}

TEST(RdapExchange, ThirtyMegabyteAnswerArrivesWhole)
{
    // A body of about 30 MB with the default request limits; the test expects it to arrive whole
    // and to be turned into three lines.
    const QByteArray body = R"({"objectClassName":"domain","ldhName":"big.test","remarks":[{"description":[")"
                            + QByteArray(30 * 1000 * 1000, 'r') + R"("]}]})";
    TlsTestServer server(Shared().Loopback,
                         {TlsTestServer::Respond("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                                                 + "\r\n\r\n" + body)});
    const TRdapOutcome outcome = RunRdapExchange(Request("https://127.0.0.1:PORT/domain/big.test", server.Port()));
    EXPECT_EQ(outcome.Failure, QString());
    EXPECT_TRUE(outcome.Body == body);
    const QStringList lines = RdapAnswerLines(outcome);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], "Domain Name: big.test");
    // The third line holds the 30,000,000-character description plus eight more characters.
    EXPECT_EQ(lines[2].size(), 30 * 1000 * 1000 + 8);
}

void ExpectWorkersGone()
{
    // Worker teardown is not synchronous with the outcome, so this polls for up to 5 s before
    // asserting.
    QElapsedTimer clock;
    clock.start();
    while (LiveRdapWorkerCount() > 0 && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(LiveRdapWorkerCount(), 0) << "a worker did not free itself";
}

TEST(RdapWorker, AnswerThenRegistrarRecordThroughTheWorker)
{
    // The fixture's registrar link is rewritten to point at the test server, so the related query
    // lands on the second session.
    const QByteArray domain = RdapFixture("domain_full.json")
                                  .replace("https://rdap.registrar.test/", "https://127.0.0.1:PORT/registrar/");
    const QByteArray registrar = RdapFixture("registrar_domain.json");
    const auto answer = [](const QByteArray &body) {
        return TlsTestServer::Respond("HTTP/1.1 200 OK\r\nContent-Type: application/rdap+json\r\nContent-Length: "
                                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    };
    // Sessions answer in order: the domain, the registrar's record, then a truncated JSON body.
    TlsTestServer server(Shared().Loopback,
                         {answer(domain), answer(registrar), answer(R"({"objectClassName":"domain",)")});

    const TRdapOutcome first = QueryRdap(Request("https://127.0.0.1:PORT/domain/xn--fo-5ja.example", server.Port()));
    const QStringList lines = RdapAnswerLines(first);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines[0], "Domain Name: xn--fo-5ja.example");
    const QString related = RdapRelatedLink(QJsonDocument::fromJson(first.Body).object());
    EXPECT_EQ(related, QString::fromUtf8(WithPort("https://127.0.0.1:PORT/registrar/domain/xn--fo-5ja.example", server.Port())));

    // The related URL already holds the real port, so the PORT substitution in Request changes
    // nothing here.
    const TRdapOutcome second = QueryRdap(Request(related.toUtf8(), server.Port()));
    EXPECT_EQ(Target(server.Received(1)), "/registrar/domain/xn--fo-5ja.example");
    EXPECT_EQ(RdapAnswerLines(second),
              QStringList({"Domain Name: example.com", "Registry Domain ID: 2336799_DOMAIN_COM-VRSN",
                           "Domain Status: client delete prohibited", "Domain Status: client transfer prohibited",
                           "Creation Date: 1995-08-14T04:00:00Z", "Registrant Contact: Example Holdings"}));

    // The third body, {"objectClassName":"domain",, is 28 bytes long, so the parse error is
    // reported at byte 28, its end.
    const TRdapOutcome broken = QueryRdap(Request("https://127.0.0.1:PORT/domain/broken.test", server.Port()));
    EXPECT_EQ(RdapAnswerLines(broken),
              QStringList({"Error: the answer is not RDAP JSON (unterminated object at byte 28)"}));
    ExpectWorkersGone();

    // Without a callback the worker still ends and frees itself.
    TRdapRequest request = Request("https://127.0.0.1:PORT/", TestServer::ClosedPort());
    StartRdapRequest(request);
    ExpectWorkersGone();
}

} // namespace
