/*
 * Runs real HTTP exchanges through exchange_test::Run against a local TestServer. It checks the
 * exact request bytes, following of redirects with cookies, how a response is parsed into
 * StatusCode, StatusText and Text, and what failed connections yield. HttpRequest sets a 300 ms
 * timeout, a 1000-byte answer cap and a 600 ms exchange limit, so the failing cases end quickly.
 */
#include "ExchangeRunner.h"
#include "TestServer.h"

#include <gtest/gtest.h>

namespace {

using Connection = TestServer::Connection;

const QByteArray OkResponse = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

TThreadParams HttpRequest(const QString &url)
{
    TThreadParams request;
    request.Mode = rmHTTP;
    request.Timeout = 300;
    request.URL = url;
    request.Limits.MaxAnswerBytes = 1000;
    request.Limits.ExchangeLimitMs = 600;
    return request;
}

// Replaces every "PORT" in the text, so the URL and the Host header both get the server's port.
QByteArray WithPort(const char *text, int port)
{
    return QByteArray(text).replace("PORT", QByteArray::number(port));
}

// Non-empty POST pairs make a POST, and anything else is a GET. The target always gets "?" plus
// the encoded GET pairs, so "/x?y=1" is sent as "/x?y=1?". An empty user agent leaves the header
// out. In the encoded-body case the body is 27 bytes: "v=" (2), the encoded value (24) and "&"
// (1).
TEST(HttpExchange, RequestAsThePeerSeesIt)
{
    const struct
    {
        const char *name;
        const char *url; // PORT stands for the server's port
        THTTPData get;
        THTTPData post;
        const char *userAgent;
        const char *expected;
    } cases[] = {
        {"form POST", "http://127.0.0.1:PORT/callback/", {}, {{QStringLiteral("a"), QStringLiteral("b")}}, "Nameprobe/1.0",
         "POST /callback/? HTTP/1.0\r\nHost: 127.0.0.1:PORT\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n"
         "User-Agent: Nameprobe/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 4\r\n\r\n"
         "a=b&"},
        {"GET with query, no user agent", "http://127.0.0.1:PORT/path", {{QStringLiteral("q"), QStringLiteral("x")}}, {}, "",
         "GET /path?q=x& HTTP/1.0\r\nHost: 127.0.0.1:PORT\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n\r\n"},
        {"no path, no scheme", "127.0.0.1:PORT", {}, {}, "",
         "GET /? HTTP/1.0\r\nHost: 127.0.0.1:PORT\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n\r\n"},
        {"encoded body", "http://127.0.0.1:PORT/f", {}, {{QStringLiteral("v"), QString::fromUtf16(u"a b_c~d*e é")}}, "",
         "POST /f? HTTP/1.0\r\nHost: 127.0.0.1:PORT\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n"
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 27\r\n\r\n"
         "v=a%20b%5Fc%7Ed*e%20%C3%A9&"},
        {"empty pairs make a GET", "http://127.0.0.1:PORT/x?y=1", {}, {}, "UA",
         "GET /x?y=1? HTTP/1.0\r\nHost: 127.0.0.1:PORT\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n"
         "User-Agent: UA\r\n\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server({[](Connection &connection) {
            connection.ReadRequest();
            connection.Send(OkResponse);
        }});
        TThreadParams request = HttpRequest(QString::fromLatin1(WithPort(c.url, server.Port())));
        request.GetData = c.get;
        request.PostData = c.post;
        request.UserAgent = QString::fromUtf8(c.userAgent);
        const TCallbackParams outcome = exchange_test::Run(request);
        EXPECT_EQ(server.Received(0), WithPort(c.expected, server.Port()));
        EXPECT_EQ(outcome.StatusCode, 200);
        EXPECT_EQ(outcome.Text, QStringLiteral("ok"));
    }
}

TEST(HttpExchange, LocationIsFollowedWithMethodBodyAndCookies)
{
    // The Location header is matched case-insensitively and its surrounding blanks and tab are
    // trimmed. Both Set-Cookie values are sent back, without attributes such as Path.
    const char *firstResponse = "HTTP/1.1 200 OK\r\nSet-Cookie: sid=abc; Path=/\r\nSet-Cookie: lang=en\r\n"
                                "location: \t http://127.0.0.1:PORT/next?x=1 \r\nContent-Length: 5\r\n\r\nfirst";
    const char *head = "Host: 127.0.0.1:PORT\r\nKeep-Alive: 300\r\nConnection: keep-alive\r\n"
                       "Cookie: sid=abc; lang=en\r\nUser-Agent: UA\r\n";
    const struct
    {
        const char *method;
        THTTPData post;
        const char *tail;
    } cases[] = {
        {"POST", {{QStringLiteral("a"), QStringLiteral("b")}},
         "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 4\r\n\r\na=b&"},
        {"GET", {}, "\r\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.method);
        // Each session serves one connection in order, so the first connection gets the redirect
        // and the second the final answer.
        TestServer server({[&](Connection &connection) {
                               connection.ReadRequest();
                               connection.Send(WithPort(firstResponse, connection.ServerPort()));
                           },
                           [](Connection &connection) {
                               connection.ReadRequest();
                               connection.Send("HTTP/1.1 201 Made\r\nContent-Length: 6\r\n\r\nsecond");
                           }});
        TThreadParams request = HttpRequest(QStringLiteral("http://127.0.0.1:%1/first").arg(server.Port()));
        request.PostData = c.post;
        request.UserAgent = QStringLiteral("UA");
        const TCallbackParams outcome = exchange_test::Run(request);
        // The followed request keeps its method and body, and it sends the Location target as
        // given, with no "?" appended.
        EXPECT_EQ(server.Received(1),
                  QByteArray(c.method) + " /next?x=1 HTTP/1.0\r\n" + WithPort(head, server.Port()) + c.tail);
        EXPECT_EQ(outcome.StatusCode, 201);
        EXPECT_EQ(outcome.StatusText, QStringLiteral("Made"));
        EXPECT_EQ(outcome.Text, QStringLiteral("second"));
    }
}

// With MaxRedirects set to 2, the first request plus two followed redirects make three
// connections. The third 302 is then returned as the result, with its body "r3".
TEST(HttpExchange, RedirectsAreBounded)
{
    std::vector<TestServer::Session> sessions;
    for (int i = 1; i <= 3; ++i)
        sessions.push_back([i](Connection &connection) {
            connection.ReadRequest();
            connection.Send("HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" + QByteArray::number(connection.ServerPort()) +
                            "/again\r\nContent-Length: 2\r\n\r\nr" + QByteArray::number(i));
        });
    TestServer server(sessions);
    TThreadParams request = HttpRequest(QStringLiteral("http://127.0.0.1:%1/").arg(server.Port()));
    request.Limits.MaxRedirects = 2;
    const TCallbackParams outcome = exchange_test::Run(request);
    EXPECT_EQ(outcome.StatusCode, 302);
    EXPECT_EQ(outcome.StatusText, QStringLiteral("Found"));
    EXPECT_EQ(outcome.Text, QStringLiteral("r3"));
    EXPECT_EQ(server.Accepted(), 3);
}

TEST(HttpExchange, WhatTheResponseYields)
{
    // Silent: the server says nothing more and keeps the connection open;
    // SilentDone: likewise, but the response is complete, so no wait may run out.
    enum Then { Close, Silent, SilentDone, Trickle, Stream };
    const struct
    {
        const char *name;
        QByteArray response;
        Then then;
        int code;
        const char *reason;
        QString text;
    } cases[] = {
        {"by length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", SilentDone, 200, "OK", QStringLiteral("hello")},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", SilentDone,
         200, "OK", QStringLiteral("hello world")},
        {"until close", "HTTP/1.0 200 OK\r\n\r\nuntil close", Close, 200, "OK", QStringLiteral("until close")},
        {"interim 100", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", Close,
         404, "Not Found", QStringLiteral("gone")},
        {"204 has no body", "HTTP/1.1 204 No Content\r\n\r\nXYZ", Close, 204, "No Content", QString()},
        {"304 has no body", "HTTP/1.1 304 Not Modified\r\n\r\nXYZ", Close, 304, "Not Modified", QString()},
        {"no reason", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", Close, 200, "", QStringLiteral("ok")},
        {"empty reason", "HTTP/1.1 200 \r\nContent-Length: 2\r\n\r\nok", Close, 200, "", QStringLiteral("ok")},
        {"Latin-1 body", "HTTP/1.0 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\n\r\nSoci\xE9t\xE9", Close, 200, "OK",
         QString::fromUtf16(u"Société")},
        {"UTF-8 body", "HTTP/1.0 200 OK\r\n\r\nSoci\xC3\xA9t\xC3\xA9", Close, 200, "OK", QString::fromUtf16(u"Société")},
        {"bare LF line ends", "HTTP/1.1 200 OK\nContent-Length: 2\n\nok", SilentDone, 200, "OK", QStringLiteral("ok")},
        {"bare LF and CR LF mixed", "HTTP/1.0 404 Gone\r\nServer: x\nX-A: b\r\n\nbody", Close, 404, "Gone",
         QStringLiteral("body")},
        {"folded header line", "HTTP/1.1 200 OK\r\nX-Long: a\r\n\tb\r\nContent-Length: 2\r\n\r\nok", SilentDone, 200, "OK",
         QStringLiteral("ok")},
        // A broken head is no response at all, never a 200 without its body.
        {"header line without colon", "HTTP/1.1 200 OK\r\nContent-Length 2\r\n\r\nok", Close, 0, "", QString()},
        {"white space before colon", "HTTP/1.1 200 OK\r\nContent-Length : 2\r\n\r\nok", Close, 0, "", QString()},
        {"empty field name", "HTTP/1.1 200 OK\r\n: x\r\n\r\nok", Close, 0, "", QString()},
        {"fold without a field", "HTTP/1.1 200 OK\r\n X: y\r\n\r\nok", Close, 0, "", QString()},
        {"headers cut off", "HTTP/1.1 503 Busy\r\nContent-Len", Close, 0, "", QString()},
        {"head without its empty line", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n", Close, 0, "", QString()},
        // A body cut short is no complete response: what arrived is kept, the status says failure.
        {"partial body then silent", "HTTP/1.0 200 OK\r\nContent-Length: 10\r\n\r\nabc", Silent, 0, "",
         QStringLiteral("abc")},
        {"partial body then close", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", Close, 0, "",
         QStringLiteral("abc")},
        {"chunked body cut", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n wo", Close, 0, "",
         QStringLiteral("hello wo")},
        {"chunked body without its last chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n",
         Close, 0, "", QStringLiteral("hello")},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n", Close, 0, "", QString()},
        {"bad status code", "HTTP/1.1 2x0 OK\r\n\r\n", Close, 0, "", QString()},
        {"nothing, then close", "", Close, 0, "", QString()},
        {"nothing, silent", "", Silent, 0, "", QString()},
        {"interim only", "HTTP/1.1 100 Continue\r\n\r\n", Silent, 0, "", QString()},
        {"body over the cap by length", "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\n\r\n", Stream, 0, "", QString()},
        {"body over the cap until close", "HTTP/1.0 200 OK\r\n\r\n", Stream, 0, "", QString()},
        {"trickled body", "HTTP/1.0 200 OK\r\n\r\n", Trickle, 0, "", QString()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Then then = c.then;
        const QByteArray response = c.response;
        TestServer server({[then, response](Connection &connection) {
            connection.ReadRequest();
            connection.Send(response);
            if (then == Silent || then == SilentDone)
                connection.WaitForClose();
            else if (then == Stream)
                connection.SendForever("0123456789");
            else if (then == Trickle)
                connection.SendForever("x", std::chrono::milliseconds(50));
        }});
        TThreadParams request = HttpRequest(QStringLiteral("http://127.0.0.1:%1/").arg(server.Port()));
        if (then == SilentDone) {
            // A long timeout and exchange limit, together with the 2000 ms bound checked below,
            // show that a complete response ends the exchange by itself rather than by a wait
            // running out.
            request.Timeout = 4000;
            request.Limits.ExchangeLimitMs = 10000;
        }
        qint64 elapsed = 0;
        const TCallbackParams outcome = exchange_test::Run(request, &elapsed);
        EXPECT_EQ(outcome.StatusCode, c.code);
        EXPECT_EQ(outcome.StatusText, QLatin1String(c.reason));
        // The trickle is cut off by the 600 ms exchange limit, so only the x's that arrived before
        // then are kept. That limit is why the elapsed time is at least 550 ms.
        if (then == Trickle) {
            EXPECT_GE(outcome.Text.size(), 3);
            EXPECT_EQ(outcome.Text, QString(outcome.Text.size(), QLatin1Char('x')));
            EXPECT_GE(elapsed, 550);
        } else {
            EXPECT_EQ(outcome.Text, c.text);
        }
        EXPECT_LT(elapsed, then == SilentDone ? 2000 : 5000);
    }
}

TEST(HttpExchange, NoConnectionMeans500)
{
    // The URLs are a closed port, an unresolvable .invalid name, an https URL and a port out of
    // range. Each one must give status 500 with an empty reason and empty text.
    const QString urls[] = {
        QStringLiteral("http://127.0.0.1:%1/callback/").arg(TestServer::ClosedPort()),
        QStringLiteral("http://nameprobe-test.invalid/callback/"),
        QStringLiteral("https://127.0.0.1/callback/"),
        QStringLiteral("http://127.0.0.1:99999/"),
    };
    for (const QString &url : urls) {
        TThreadParams request = HttpRequest(url);
        request.PostData = {{QStringLiteral("a"), QStringLiteral("b")}};
        const TCallbackParams outcome = exchange_test::Run(request);
        EXPECT_EQ(outcome.StatusCode, 500) << url.toStdString();
        EXPECT_TRUE(outcome.StatusText.isEmpty()) << url.toStdString();
        EXPECT_TRUE(outcome.Text.isEmpty()) << url.toStdString();
    }
}

} // namespace
