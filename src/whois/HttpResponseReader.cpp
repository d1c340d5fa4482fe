#include "whois/HttpResponseReader.h"

#include "whois/AsioInclude.h"
#include "whois/HttpResponseHead.h"

#include <string_view>

namespace http = boost::beast::http;
using boost::system::error_code;

namespace {

constexpr std::uint32_t HeaderLimit = 1024 * 1024;

std::string_view StdView(boost::beast::string_view text)
{
    return {text.data(), text.size()};
}

void KeepCookie(THttpCookies &cookies, std::string_view setCookie)
{
    const std::string_view pair = setCookie.substr(0, setCookie.find(';'));
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos)
        return;
    const std::string name(TrimControls(pair.substr(0, equals)));
    const std::string value(TrimControls(pair.substr(equals + 1)));
    if (name.empty())
        return;
    for (auto &cookie : cookies) {
        if (cookie.first == name) {
            cookie.second = value;
            return;
        }
    }
    cookies.emplace_back(name, value);
}

} // namespace

THttpResponse ReadHttpResponse(std::string &input, const THttpReadMore &readMore, std::uint64_t maxBodyBytes,
                               THttpCookies &cookies)
{
    THttpResponse response;
    for (;;) {
        response = THttpResponse();
        response.Result = THttpResponse::NoResponse;
        THttpHead head;
        std::size_t headSize = 0;
        THeadScanner scanner;
        for (;;) {
            const THeadParse parsed = scanner.Parse(input, head, headSize);
            if (parsed == THeadParse::Malformed)
                return response;
            if (parsed == THeadParse::Complete)
                break;
            if (readMore(input))
                return response;
        }
        response.Code = head.Code;
        response.Reason = head.Reason;

        // Beast delimits the body; it is given the head in the form it accepts.
        http::response_parser<http::string_body> parser;
        // Not eager: Beast 1.74 loses a too-long Content-Length's error when it goes
        // straight on to the body in the same call.
        parser.header_limit(HeaderLimit);
        parser.body_limit(maxBodyBytes);
        const std::string beastHead = "HTTP/1.1 " + std::to_string(head.Code) + " -\r\n" + head.Fields + "\r\n";
        error_code error;
        parser.put(boost::asio::buffer(beastHead), error);
        if (error == http::error::body_limit) {
            response = THttpResponse();
            response.Result = THttpResponse::OverCap; // told by its Content-Length
            return response;
        }
        if (error || !parser.is_header_done())
            return response; // a field Beast cannot take: as malformed as a line without a colon
        input.erase(0, headSize);

        bool complete = parser.is_done();
        while (!complete) {
            if (!input.empty()) {
                const std::size_t used = parser.put(boost::asio::buffer(input), error);
                input.erase(0, used);
                if (error == http::error::body_limit) {
                    response = THttpResponse();
                    response.Result = THttpResponse::OverCap;
                    return response;
                }
                if (error && error != http::error::need_more)
                    break; // a broken chunk: the body ends here
                complete = parser.is_done();
                if (complete || (used > 0 && !input.empty()))
                    continue;
            }
            error = readMore(input);
            if (error == boost::asio::error::eof) {
                // The end of the connection ends a body that has no length, and no other.
                parser.put_eof(error);
                complete = !error && parser.is_done();
                break;
            }
            if (error)
                break;
        }
        if (complete && head.Code / 100 == 1)
            continue; // an interim response; the real one follows

        response.Result = complete ? THttpResponse::Arrived : THttpResponse::CutShort;
        const auto &message = parser.get();
        for (const auto &field : message) {
            if (field.name() == http::field::location) {
                if (!response.Location)
                    response.Location = std::string(TrimControls(StdView(field.value())));
            } else if (field.name() == http::field::set_cookie) {
                KeepCookie(cookies, StdView(field.value()));
            }
        }
        response.Body = message.body();
        return response;
    }
}
