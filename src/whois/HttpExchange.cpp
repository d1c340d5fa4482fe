#include "whois/TCPThread.h"

#include "whois/FormEncoding.h"
#include "whois/HttpAddress.h"
#include "whois/TextDecoding.h"
#include "whois/TimedSocket.h"

#include <QByteArray>

#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace http = boost::beast::http;
using boost::system::error_code;

namespace {

constexpr std::size_t BlockSize = 65536;
// A status line or a header block longer than these is not taken as one.
constexpr std::size_t StatusLineLimit = 8192;
constexpr std::uint32_t HeaderLimit = 1024 * 1024;

using TCookies = std::vector<std::pair<std::string, std::string>>;

struct TResponse
{
    enum Kind {
        NotSent,     // no connection, or the request did not go out: 500
        NoResponse,  // no status line arrived, or the first line was none: 0
        OverCap,     // the body outgrew the answer cap: 0
        Arrived,
    };
    Kind Result = NotSent;
    int Code = 0;
    std::string Reason;
    std::string Body;
    std::optional<std::string> Location;
};

std::string_view TrimControls(std::string_view text)
{
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
        text.remove_prefix(1);
    while (!text.empty() && (static_cast<unsigned char>(text.back()) <= 0x20 || text.back() == 0x7F))
        text.remove_suffix(1);
    return text;
}

std::string_view StdView(boost::beast::string_view text)
{
    return {text.data(), text.size()};
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// "HTTP/<version> <three digits>[ <reason>]". Parsed here rather than by Beast, which
// turns down a line without a reason and reports an empty reason as the standard one.
bool ParseStatusLine(std::string_view line, int &code, std::string &reason)
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    if (!StartsWithNoCase(line, "HTTP/"))
        return false;
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos)
        return false;
    std::string_view rest = line.substr(space);
    while (rest.starts_with(' '))
        rest.remove_prefix(1);
    if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' '))
        return false;
    code = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        if (rest[i] < '0' || rest[i] > '9')
            return false;
        code = code * 10 + (rest[i] - '0');
    }
    if (code < 100)
        return false;
    reason = std::string(TrimControls(rest.substr(3)));
    return true;
}

void KeepCookie(TCookies &cookies, std::string_view setCookie)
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

class THttpRequest
{
public:
    THttpRequest(const TThreadParams &params, std::optional<TimedSocket::Clock::time_point> &exchangeEnd)
        : m_params(params)
        , m_exchangeEnd(exchangeEnd)
    {
    }

    TResponse Perform(const std::string &address, const std::string &body, TCookies &cookies);

private:
    std::string Serialize(const THttpAddress &target, const std::string &body, const TCookies &cookies) const;
    void ReadResponse(TResponse &response, TCookies &cookies);
    bool ReadMore();
    TimedSocket::Clock::time_point NextDeadline() const { return WaitDeadline(m_params.Timeout, *m_exchangeEnd); }

    const TThreadParams &m_params;
    std::optional<TimedSocket::Clock::time_point> &m_exchangeEnd;
    TimedSocket m_socket;
    std::string m_input; // received and not yet parsed
};

std::string THttpRequest::Serialize(const THttpAddress &target, const std::string &body,
                                    const TCookies &cookies) const
{
    // Each field set once, in the order the peer sees them; prepare_payload would move
    // Content-Length and add nothing wanted.
    http::request<http::string_body> request(body.empty() ? http::verb::get : http::verb::post, target.Target, 10);
    request.insert(http::field::host, target.HostHeader);
    request.insert(http::field::keep_alive, "300");
    request.insert(http::field::connection, "keep-alive");
    if (!cookies.empty()) {
        std::string line;
        for (const auto &[name, value] : cookies)
            line += (line.empty() ? "" : "; ") + name + '=' + value;
        request.insert(http::field::cookie, line);
    }
    if (!m_params.UserAgent.isEmpty())
        request.insert(http::field::user_agent, m_params.UserAgent.toStdString());
    if (!body.empty()) {
        request.insert(http::field::content_type, "application/x-www-form-urlencoded");
        request.insert(http::field::content_length, std::to_string(body.size()));
        request.body() = body;
    }
    std::ostringstream wire;
    wire << request;
    return std::move(wire).str();
}

TResponse THttpRequest::Perform(const std::string &address, const std::string &body, TCookies &cookies)
{
    TResponse response;
    const THttpAddress target = SplitHttpAddress(address);
    if (!target.Valid)
        return response;
    const auto connectEnd = m_exchangeEnd ? *m_exchangeEnd : DeadlineAfter(m_params.Limits.ConnectLimitMs);
    if (m_socket.Connect(target.Host, std::to_string(target.Port), WaitDeadline(m_params.Timeout, connectEnd)))
        return response;
    if (!m_exchangeEnd)
        m_exchangeEnd = DeadlineAfter(m_params.Limits.ExchangeLimitMs);
    const std::string request = Serialize(target, body, cookies);
    if (m_socket.Write(boost::asio::buffer(request), NextDeadline()))
        return response;
    ReadResponse(response, cookies);
    return response;
}

bool THttpRequest::ReadMore()
{
    char block[BlockSize];
    std::size_t received = 0;
    const error_code error = m_socket.ReadSome(boost::asio::buffer(block), received, NextDeadline());
    m_input.append(block, received);
    return !error;
}

void THttpRequest::ReadResponse(TResponse &response, TCookies &cookies)
{
    for (;;) {
        response = TResponse();
        response.Result = TResponse::NoResponse;
        std::size_t lineEnd = 0;
        while ((lineEnd = m_input.find('\n')) == std::string::npos) {
            const std::size_t seen = std::min<std::size_t>(m_input.size(), 5);
            if (!StartsWithNoCase("HTTP/", std::string_view(m_input).substr(0, seen)) || m_input.size() > StatusLineLimit)
                return;
            if (!ReadMore())
                return;
        }
        if (!ParseStatusLine(std::string_view(m_input).substr(0, lineEnd), response.Code, response.Reason))
            return;
        response.Result = TResponse::Arrived;

        // Beast reads the header block and the body after a status line it accepts.
        m_input.replace(0, lineEnd + 1, "HTTP/1.1 " + std::to_string(response.Code) + " -\r\n");
        http::response_parser<http::string_body> parser;
        // Not eager: Beast 1.74 loses a too-long Content-Length's error when it goes
        // straight on to the body in the same call.
        parser.header_limit(HeaderLimit);
        parser.body_limit(std::uint64_t(std::max<qint64>(m_params.Limits.MaxAnswerBytes, 0)));
        for (;;) {
            if (!m_input.empty()) {
                error_code error;
                const std::size_t used = parser.put(boost::asio::buffer(m_input), error);
                m_input.erase(0, used);
                if (error == http::error::body_limit) {
                    response = TResponse();
                    response.Result = TResponse::OverCap;
                    return;
                }
                if (error && error != http::error::need_more)
                    break;
                if (parser.is_done())
                    break;
                if (used > 0 && !m_input.empty())
                    continue;
            }
            if (!ReadMore()) {
                // The end of the connection ends a body that has no length.
                if (parser.is_header_done() && !parser.is_done()) {
                    error_code ignored;
                    parser.put_eof(ignored);
                }
                break;
            }
        }
        if (!parser.is_header_done())
            return;
        if (parser.is_done() && response.Code / 100 == 1)
            continue; // an interim response; the real one follows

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
        return;
    }
}

} // namespace

void TTCPThread::RunHTTP()
{
    const std::string query = EncodeFormPairs(Params.GetData).toStdString();
    const std::string body = EncodeFormPairs(Params.PostData).toStdString();
    std::string address = Params.URL.toUtf8().toStdString() + '?' + query;

    std::optional<TimedSocket::Clock::time_point> exchangeEnd;
    TCookies cookies;
    TResponse response;
    for (int redirects = 0;; ++redirects) {
        response = THttpRequest(Params, exchangeEnd).Perform(address, body, cookies);
        if (!response.Location || redirects >= Params.Limits.MaxRedirects)
            break;
        // Used as it stands: not resolved against the previous address.
        address = *response.Location;
    }

    Outcome.Text.clear();
    Outcome.StatusText.clear();
    switch (response.Result) {
    case TResponse::NotSent:
        Outcome.StatusCode = 500;
        break;
    case TResponse::NoResponse:
    case TResponse::OverCap:
        Outcome.StatusCode = 0;
        break;
    case TResponse::Arrived:
        Outcome.StatusCode = response.Code;
        Outcome.StatusText = DecodeWireText(response.Reason);
        Outcome.Text = DecodeWireText(response.Body);
        break;
    }
}
