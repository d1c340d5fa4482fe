// Any bytes as what an HTTP server sends back: the response read from them is the
// same whether the bytes arrive at once or trickle in, a body never comes from
// nowhere, and a cap just below a body's size turns it away.
#include "FuzzCheck.h"
#include "whois/AsioInclude.h"
#include "whois/HttpResponseHead.h"
#include "whois/HttpResponseReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

struct Read
{
    THttpResponse Response;
    THttpCookies Cookies;
};

// The stream handed out `chunk` bytes at a time, then the end of the connection.
Read ReadFrom(std::string_view stream, std::size_t chunk, std::uint64_t cap)
{
    Read read;
    std::string input;
    std::size_t at = 0;
    const auto readMore = [&](std::string &into) -> boost::system::error_code {
        if (at >= stream.size())
            return boost::asio::error::eof;
        const std::size_t count = std::min(chunk, stream.size() - at);
        into.append(stream.substr(at, count));
        at += count;
        return {};
    };
    read.Response = ReadHttpResponse(input, readMore, cap, read.Cookies);
    return read;
}

bool Same(const Read &a, const Read &b)
{
    const THttpResponse &x = a.Response;
    const THttpResponse &y = b.Response;
    return x.Result == y.Result && x.Code == y.Code && x.Reason == y.Reason && x.Body == y.Body
           && x.Location == y.Location && a.Cookies == b.Cookies;
}

// A head taken from a prefix stays what it was as more bytes come.
void CheckHeadIsStable(std::string_view stream)
{
    THttpHead whole;
    std::size_t wholeUsed = 0;
    const THeadParse final = ParseResponseHead(stream, whole, wholeUsed);
    for (std::size_t length = 0; length <= stream.size(); length += 1 + length / 8) {
        THttpHead head;
        std::size_t used = 0;
        const THeadParse parsed = ParseResponseHead(stream.substr(0, length), head, used);
        if (parsed == THeadParse::Malformed)
            FUZZ_CHECK(final == THeadParse::Malformed);
        if (parsed == THeadParse::Complete) {
            FUZZ_CHECK(final == THeadParse::Complete && used == wholeUsed && head.Code == whole.Code
                       && head.Reason == whole.Reason && head.Fields == whole.Fields);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view stream(reinterpret_cast<const char *>(data), size);
    CheckHeadIsStable(stream);

    // Far above any body an input can hold; Beast reserves a declared length up to it.
    constexpr std::uint64_t NoCap = std::uint64_t(1) << 20;
    const Read whole = ReadFrom(stream, stream.size() + 1, NoCap);
    const THttpResponse &response = whole.Response;
    FUZZ_CHECK(response.Body.size() <= size);
    if (response.Result == THttpResponse::Arrived)
        FUZZ_CHECK(response.Code >= 200 && response.Code <= 999);
    FUZZ_CHECK(Same(whole, ReadFrom(stream, 1, NoCap)));
    FUZZ_CHECK(Same(whole, ReadFrom(stream, 7, NoCap)));

    if (response.Result == THttpResponse::Arrived && !response.Body.empty()) {
        FUZZ_CHECK(ReadFrom(stream, 5, response.Body.size() - 1).Response.Result == THttpResponse::OverCap);
        FUZZ_CHECK(Same(whole, ReadFrom(stream, 5, response.Body.size())));
    }
    return 0;
}
