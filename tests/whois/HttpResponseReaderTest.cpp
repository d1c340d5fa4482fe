#include "whois/AsioInclude.h"
#include "whois/HttpResponseReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a server sent, handed out `chunk` bytes at a time and then the end of the
// connection, as the socket would.
THttpResponse ReadFrom(const std::string &stream, std::size_t chunk, std::uint64_t cap = 1 << 30)
{
    std::string input;
    std::size_t at = 0;
    THttpCookies cookies;
    return ReadHttpResponse(
        input,
        [&](std::string &into) -> boost::system::error_code {
            if (at >= stream.size())
                return boost::asio::error::eof;
            into.append(stream, at, chunk);
            at += chunk;
            return {};
        },
        cap, cookies);
}

// However the bytes arrive, at once or a byte at a time, the response is the same:
// also for heads at and past the limits, which once counted only when they trickled in.
TEST(HttpResponseReader, TheSameHoweverTheBytesArrive)
{
    const std::string longReason(8192 - 13, 'r'); // the status line's LF lands on byte 8192
    const std::string field = "X-Pad: " + std::string(1000, 'p') + "\r\n";
    std::string fields;
    while (fields.size() < 1024 * 1024 - 2000)
        fields += field;
    const struct
    {
        const char *name;
        std::string stream;
        THttpResponse::Kind result;
        int code;
        std::string body;
    } cases[] = {
        {"by length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhelloEXTRA", THttpResponse::Arrived, 200, "hello"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhe\r\n3\r\nllo\r\n0\r\n\r\n",
         THttpResponse::Arrived, 200, "hello"},
        {"until the end", "HTTP/1.0 404 Gone\n\nbody", THttpResponse::Arrived, 404, "body"},
        {"broken chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhe\r\nzz\r\n",
         THttpResponse::CutShort, 200, "he"},
        {"status line at its limit", "HTTP/1.1 200 " + longReason + "\nContent-Length: 2\n\nok", THttpResponse::Arrived,
         200, "ok"},
        {"status line past its limit", "HTTP/1.1 200 " + longReason + "r\nContent-Length: 2\n\nok",
         THttpResponse::NoResponse, 0, ""},
        {"head at its limit", "HTTP/1.1 200 OK\r\n" + fields + std::string(1024 * 1024 - 21 - fields.size(), 'x') + ":\r\n\r\nok",
         THttpResponse::Arrived, 200, "ok"},
        {"head past its limit", "HTTP/1.1 200 OK\r\n" + fields + std::string(1024 * 1024 - 20 - fields.size(), 'x') + ":\r\n\r\nok",
         THttpResponse::NoResponse, 0, ""},
    };
    for (const auto &c : cases) {
        for (const std::size_t chunk : {c.stream.size(), std::size_t(7), std::size_t(1)}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(chunk) + " bytes at a time");
            const THttpResponse response = ReadFrom(c.stream, chunk);
            EXPECT_EQ(response.Result, c.result);
            EXPECT_EQ(response.Code, c.code);
            EXPECT_EQ(response.Body, c.body);
        }
    }
}

TEST(HttpResponseReader, ABodyPastTheCapIsTurnedAway)
{
    const std::string stream = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
    EXPECT_EQ(ReadFrom(stream, 3, 5).Result, THttpResponse::Arrived);
    EXPECT_EQ(ReadFrom(stream, 3, 4).Result, THttpResponse::OverCap);
}

} // namespace
