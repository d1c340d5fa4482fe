#include "whois/TCPThread.h"

#include "whois/FormEncoding.h"
#include "whois/HttpAddress.h"
#include "whois/HttpResponseHead.h"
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
constexpr std::uint32_t HeaderLimit = 1024 * 1024;

using TCookies = std::vector<std::pair<std::string, std::string>>;

struct TResponse
{
    enum Kind {
        NotSent,     // no connection, or the request did not go out: 500
        NoResponse,  // no complete head arrived, or it was malformed: 0
        OverCap,     // the body outgrew the answer cap: 0
        CutShort,    // the body ended before its end: 0, with what arrived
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
    error_code ReadMore();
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
    const auto deadline = m_params.Limits.Deadline;
    const auto connectEnd =
        m_exchangeEnd ? *m_exchangeEnd : std::min(DeadlineAfter(m_params.Limits.ConnectLimitMs), deadline);
    if (m_socket.Connect(target.Host, std::to_string(target.Port), WaitDeadline(m_params.Timeout, connectEnd)))
        return response;
    if (!m_exchangeEnd)
        m_exchangeEnd = std::min(DeadlineAfter(m_params.Limits.ExchangeLimitMs), deadline);
    const std::string request = Serialize(target, body, cookies);
    if (m_socket.Write(boost::asio::buffer(request), NextDeadline()))
        return response;
    ReadResponse(response, cookies);
    return response;
}

error_code THttpRequest::ReadMore()
{
    char block[BlockSize];
    std::size_t received = 0;
    const error_code error = m_socket.ReadSome(boost::asio::buffer(block), received, NextDeadline());
    m_input.append(block, received);
    return error;
}

void THttpRequest::ReadResponse(TResponse &response, TCookies &cookies)
{
    for (;;) {
        response = TResponse();
        response.Result = TResponse::NoResponse;
        THttpHead head;
        std::size_t headSize = 0;
        for (;;) {
            const THeadParse parsed = ParseResponseHead(m_input, head, headSize);
            if (parsed == THeadParse::Malformed)
                return;
            if (parsed == THeadParse::Complete)
                break;
            if (ReadMore())
                return;
        }
        response.Code = head.Code;
        response.Reason = head.Reason;

        // Beast delimits the body; it is given the head in the form it accepts.
        http::response_parser<http::string_body> parser;
        // Not eager: Beast 1.74 loses a too-long Content-Length's error when it goes
        // straight on to the body in the same call.
        parser.header_limit(HeaderLimit);
        parser.body_limit(std::uint64_t(std::max<qint64>(m_params.Limits.MaxAnswerBytes, 0)));
        const std::string beastHead = "HTTP/1.1 " + std::to_string(head.Code) + " -\r\n" + head.Fields + "\r\n";
        error_code error;
        parser.put(boost::asio::buffer(beastHead), error);
        if (error == http::error::body_limit) {
            response = TResponse();
            response.Result = TResponse::OverCap; // told by its Content-Length
            return;
        }
        if (error || !parser.is_header_done())
            return; // a field Beast cannot take: as malformed as a line without a colon
        m_input.erase(0, headSize);

        bool complete = parser.is_done();
        while (!complete) {
            if (!m_input.empty()) {
                const std::size_t used = parser.put(boost::asio::buffer(m_input), error);
                m_input.erase(0, used);
                if (error == http::error::body_limit) {
                    response = TResponse();
                    response.Result = TResponse::OverCap;
                    return;
                }
                if (error && error != http::error::need_more)
                    break; // a broken chunk: the body ends here
                complete = parser.is_done();
                if (complete || (used > 0 && !m_input.empty()))
                    continue;
            }
            error = ReadMore();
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

        response.Result = complete ? TResponse::Arrived : TResponse::CutShort;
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
    case TResponse::CutShort:
        // Never a complete 200: what arrived is there, but the caller sees a failure.
        Outcome.StatusCode = 0;
        Outcome.Text = DecodeWireText(response.Body);
        break;
    case TResponse::Arrived:
        Outcome.StatusCode = response.Code;
        Outcome.StatusText = DecodeWireText(response.Reason);
        Outcome.Text = DecodeWireText(response.Body);
        break;
    }
}
