/*
 * Carries out an HTTP query: builds a GET or form POST from the parameters, sends it, reads the
 * answer and follows Location redirects, then maps the last response onto Outcome. Each hop uses a
 * fresh THttpRequest and so its own socket, but all hops share one cookie list and one exchange
 * deadline, which the first successful connect fixes.
 */
#include "whois/TCPThread.h"

#include "whois/FormEncoding.h"
#include "whois/HttpAddress.h"
#include "whois/HttpResponseReader.h"
#include "whois/TextDecoding.h"
#include "whois/TimedSocket.h"

#include <QByteArray>

#include <optional>
#include <sstream>
#include <string>
#include <utility>

namespace http = boost::beast::http;
using boost::system::error_code;

namespace {

// Bytes asked for per read; ReadMore keeps a buffer of this size on its stack.
constexpr std::size_t BlockSize = 65536;

class THttpRequest
{
public:
    THttpRequest(const TThreadParams &params, std::optional<TimedSocket::Clock::time_point> &exchangeEnd)
        : m_params(params)
        , m_exchangeEnd(exchangeEnd)
    {
    }

    THttpResponse Perform(const std::string &address, const std::string &body, THttpCookies &cookies);

private:
    std::string Serialize(const THttpAddress &target, const std::string &body, const THttpCookies &cookies) const;
    error_code ReadMore(std::string &input);
    TimedSocket::Clock::time_point NextDeadline() const { return WaitDeadline(m_params.Timeout, *m_exchangeEnd); }

    const TThreadParams &m_params;
    // The caller's deadline, shared by every redirect hop; empty until the first hop has
    // connected.
    std::optional<TimedSocket::Clock::time_point> &m_exchangeEnd;
    TimedSocket m_socket;
};

std::string THttpRequest::Serialize(const THttpAddress &target, const std::string &body,
                                    const THttpCookies &cookies) const
{
    // Each field set once, in the order the peer sees them; prepare_payload would move
    // Content-Length and add nothing wanted.
    http::request<http::string_body> request(body.empty() ? http::verb::get : http::verb::post, target.Target, 10);
    request.insert(http::field::host, target.HostHeader);
    request.insert(http::field::keep_alive, "300");
    request.insert(http::field::connection, "keep-alive");
    if (!cookies.empty()) {
        std::string line;
        // Joined in list order into one header, e.g. a=1 and b=2 give "a=1; b=2".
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

// Address, connect and write failures return the default NotSent; only ReadHttpResponse yields any
// other Result.
THttpResponse THttpRequest::Perform(const std::string &address, const std::string &body, THttpCookies &cookies)
{
    THttpResponse response;
    const THttpAddress target = SplitHttpAddress(address);
    if (!target.Valid)
        return response;
    const auto deadline = m_params.Limits.Deadline;
    // The first hop connects within ConnectLimitMs capped by the overall deadline; later hops only
    // get what is left of the exchange.
    const auto connectEnd =
        m_exchangeEnd ? *m_exchangeEnd : std::min(DeadlineAfter(m_params.Limits.ConnectLimitMs), deadline);
    if (m_socket.Connect(target.Host, std::to_string(target.Port), WaitDeadline(m_params.Timeout, connectEnd)))
        return response;
    // Set after connecting, so the exchange limit counts from the first connection and no redirect
    // extends it.
    if (!m_exchangeEnd)
        m_exchangeEnd = std::min(DeadlineAfter(m_params.Limits.ExchangeLimitMs), deadline);
    const std::string request = Serialize(target, body, cookies);
    if (m_socket.Write(boost::asio::buffer(request), NextDeadline()))
        return response;
    std::string input;
    // A negative MaxAnswerBytes becomes a cap of 0.
    return ReadHttpResponse(
        input, [this](std::string &into) { return ReadMore(into); },
        std::uint64_t(std::max<qint64>(m_params.Limits.MaxAnswerBytes, 0)), cookies);
}

// Received bytes are appended even when an error comes with them, so data sent just before the
// connection closed is kept.
error_code THttpRequest::ReadMore(std::string &input)
{
    char block[BlockSize];
    std::size_t received = 0;
    const error_code error = m_socket.ReadSome(boost::asio::buffer(block), received, NextDeadline());
    input.append(block, received);
    return error;
}

} // namespace

void TTCPThread::RunHTTP()
{
    const std::string query = EncodeFormPairs(Params.GetData).toStdString();
    const std::string body = EncodeFormPairs(Params.PostData).toStdString();
    std::string address = Params.URL.toUtf8().toStdString() + '?' + query;

    std::optional<TimedSocket::Clock::time_point> exchangeEnd;
    THttpCookies cookies;
    THttpResponse response;
    // The body goes again with every hop. With MaxRedirects 2 at most three requests are sent, and
    // the third response is kept even if it has a Location.
    for (int redirects = 0;; ++redirects) {
        response = THttpRequest(Params, exchangeEnd).Perform(address, body, cookies);
        if (!response.Location || redirects >= Params.Limits.MaxRedirects)
            break;
        // Used as it stands: not resolved against the previous address.
        address = *response.Location;
    }

    Outcome.Text.clear();
    Outcome.StatusText.clear();
    // Only Arrived passes on the server's code and reason; NotSent reports 500, the other failures
    // 0, and of these only CutShort keeps text.
    switch (response.Result) {
    case THttpResponse::NotSent:
        Outcome.StatusCode = 500;
        break;
    case THttpResponse::NoResponse:
    case THttpResponse::OverCap:
        Outcome.StatusCode = 0;
        break;
    case THttpResponse::CutShort:
        // Never a complete 200: what arrived is there, but the caller sees a failure.
        Outcome.StatusCode = 0;
        Outcome.Text = DecodeWireText(response.Body);
        break;
    case THttpResponse::Arrived:
        Outcome.StatusCode = response.Code;
        Outcome.StatusText = DecodeWireText(response.Reason);
        Outcome.Text = DecodeWireText(response.Body);
        break;
    }
}
