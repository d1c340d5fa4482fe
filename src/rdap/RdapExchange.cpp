// The HTTPS module: the one file that brings in Beast's TLS stream and OpenSSL. It is
// built as a module of its own and loaded at the first RDAP query (see HttpsModule.h).
#include "rdap/HttpsModule.h"

#include "rdap/RdapAddress.h"
#include "whois/AsioInclude.h"
#include "whois/WinsockStatus.h"

#include <QFile>
#include <QSet>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using boost::system::error_code;
using Clock = std::chrono::steady_clock;
using namespace Qt::StringLiterals;

namespace {

// A header block longer than this is no RDAP server's.
constexpr std::uint32_t HeaderLimit = 1024 * 1024;

// The code, then WinsockStatusText's text for it, so a failure line carries both.
QString StatusFailure(int code)
{
    return QString::number(code) + u' ' + WinsockStatusText(code);
}

// Network failures read as they do in a WHOIS lookup.
QString NetworkFailure(const error_code &error)
{
    // Beast's own timeout, raised when a step's expiry passes, is mapped to a fixed code; every
    // other error takes the code that WinsockCodeFromError gives it.
    if (error == beast::error::timeout)
        return StatusFailure(10060);
    return StatusFailure(WinsockCodeFromError(error));
}

// A Beast string_view need not end in a NUL, so its length is passed explicitly; the bytes are
// read as UTF-8.
QString FromStd(beast::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The point ms milliseconds from now, but never later than cap; zero or less means no wait of its
// own, so cap alone applies. Example: ms 5000 with cap 2 s away gives the cap.
Clock::time_point After(int ms, Clock::time_point cap)
{
    if (ms <= 0)
        return cap;
    return std::min(Clock::now() + std::chrono::milliseconds(ms), cap);
}

// What Read takes from the final response. Location is optional so that an absent header differs
// from an empty one, and a redirect is followed only when it is present.
struct TResponse
{
    int Code = 0;
    QString Reason;
    QString RetryAfter;
    std::optional<QByteArray> Location;
    std::string Body;
};

// One request on its own connection. Every step runs asynchronously on this object's
// io_context, driven from the calling thread until it completes or its deadline closes
// the connection: blocking calls could not be bounded.
class TRdapConnection
{
public:
    // The stream is built on this object's own io_context, so each connection runs its own event
    // loop; the request is held by reference and must outlive the connection.
    TRdapConnection(ssl::context &tls, const TRdapRequest &request, Clock::time_point exchangeEnd)
        : m_request(request)
        , m_exchangeEnd(exchangeEnd)
        , m_stream(m_io, tls)
    {
    }

    // Empty when a response arrived; otherwise why not.
    QString Perform(const THttpsAddress &address, TResponse &response);

private:
    template <typename Start>
    error_code Run(Clock::time_point deadline, Start start);
    QString Connect(const THttpsAddress &address);
    QString Handshake(const THttpsAddress &address);
    QString Read(const THttpsAddress &address, TResponse &response);
    // The deadline of a single step: the request's Timeout from now, capped by the end of the
    // whole exchange.
    Clock::time_point NextWait() const { return After(m_request.Timeout, m_exchangeEnd); }

    const TRdapRequest &m_request;
    const Clock::time_point m_exchangeEnd;
    // Declared before m_stream so that it is constructed first, since the constructor binds the
    // stream to it.
    asio::io_context m_io;
    beast::ssl_stream<beast::tcp_stream> m_stream;
};

template <typename Start>
error_code TRdapConnection::Run(Clock::time_point deadline, Start start)
{
    // This stays operation_aborted if run returns without the handler having been called.
    error_code result = asio::error::operation_aborted;
    // The tcp_stream's expiry fails whichever asynchronous step is pending once the deadline
    // passes, so no step waits beyond it.
    beast::get_lowest_layer(m_stream).expires_at(deadline);
    // The handler ignores any further arguments, such as bytes transferred or the endpoint
    // reached, and keeps only the error.
    start([&result](const error_code &error, auto &&...) { result = error; });
    // run leaves the context stopped after each earlier step, so without restart this run would
    // return at once.
    m_io.restart();
    m_io.run();
    return result;
}

QString TRdapConnection::Connect(const THttpsAddress &address)
{
    error_code error;
    asio::ip::tcp::resolver resolver(m_io);
    const auto results = resolver.resolve(address.Host, address.Port, error);
    if (error)
        return NetworkFailure(error);
    std::vector<asio::ip::tcp::endpoint> endpoints;
    for (const auto &entry : results)
        endpoints.push_back(entry.endpoint());
    // A resolution that succeeds but yields no address still fails, with a fixed code.
    if (endpoints.empty())
        return StatusFailure(11001);
    // IPv4 endpoints come first, in the resolver's order within each family; async_connect tries
    // them in turn until one connects.
    std::stable_partition(endpoints.begin(), endpoints.end(),
                          [](const asio::ip::tcp::endpoint &endpoint) { return endpoint.address().is_v4(); });
    // The connect limit and the per-step wait both apply, and the earlier one wins. Example:
    // ConnectLimitMs 3000 and Timeout 5000 give 3 s, unless the exchange ends sooner.
    const auto deadline = std::min(After(m_request.Limits.ConnectLimitMs, m_exchangeEnd), NextWait());
    error = Run(deadline, [&](auto done) { beast::get_lowest_layer(m_stream).async_connect(endpoints, done); });
    return error ? NetworkFailure(error) : QString();
}

QString TRdapConnection::Handshake(const THttpsAddress &address)
{
    // The raw OpenSSL handle. SNI and the name to check must be set on it before the handshake
    // starts.
    SSL *const tls = m_stream.native_handle();
    if (address.HostIsAddress) {
        // No SNI for an address (RFC 6066); the certificate must name it.
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls), address.Host.c_str());
    } else {
        // What SSL_set_tlsext_host_name expands to, without its C cast.
        SSL_ctrl(tls, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, const_cast<char *>(address.Host.c_str()));
        // Verification then also checks that the certificate names the host, besides checking the
        // chain.
        SSL_set1_host(tls, address.Host.c_str());
    }
    // Without verify_peer the chain would not be checked, and a handshake with any certificate
    // would succeed.
    m_stream.set_verify_mode(ssl::verify_peer);
    const error_code error =
        Run(NextWait(), [&](auto done) { m_stream.async_handshake(ssl::stream_base::client, done); });
    if (!error)
        return QString();
    const QString host = QString::fromStdString(address.Host);
    // A refused certificate leaves its reason in the verify result, which says more than the
    // handshake error, so it is tested first.
    const long verdict = SSL_get_verify_result(tls);
    if (verdict != X509_V_OK)
        return u"TLS certificate of "_s + host + u" refused: "_s + QString::fromUtf8(X509_verify_cert_error_string(verdict));
    // Other OpenSSL errors, and a connection cut during the handshake, read as TLS failures;
    // anything else reads as a network error.
    if (error.category() == asio::error::get_ssl_category() || error == ssl::error::stream_truncated)
        return u"TLS handshake with "_s + host + u" failed: "_s + QString::fromStdString(error.message());
    return NetworkFailure(error);
}

QString TRdapConnection::Read(const THttpsAddress &address, TResponse &response)
{
    // Declared outside the loop because bytes read past an interim response belong to the next
    // response and must be kept.
    beast::flat_buffer buffer;
    for (;;) {
        // Each response gets a fresh parser, since a 1xx response is followed by another response
        // on the same connection.
        http::response_parser<http::string_body> parser;
        parser.header_limit(HeaderLimit);
        // A negative MaxAnswerBytes is clamped to zero before the unsigned conversion, so it
        // cannot wrap into a huge limit.
        parser.body_limit(std::uint64_t(std::max<qint64>(m_request.Limits.MaxAnswerBytes, 0)));
        // Reads until the parser holds one whole message; each read gets its own deadline from
        // NextWait.
        while (!parser.is_done()) {
            const error_code error =
                Run(NextWait(), [&](auto done) { http::async_read_some(m_stream, buffer, parser, done); });
            if (!error)
                continue;
            // Many servers close without a TLS close_notify; for a body that runs to the
            // end of the connection that end is all there is.
            if (error == ssl::error::stream_truncated && parser.is_header_done()) {
                // put_eof tells the parser that the connection has ended. This succeeds only for a
                // body that runs to the end of the connection, and the message is then whole.
                error_code ended;
                parser.put_eof(ended);
                if (!ended)
                    break;
            }
            // A body over MaxAnswerBytes ends the exchange with a fixed code instead of returning
            // a cut answer.
            if (error == http::error::body_limit)
                return StatusFailure(10055);
            // The peer closed before its answer was whole.
            if (error == http::error::end_of_stream || error == http::error::partial_message
                || error == ssl::error::stream_truncated)
                return StatusFailure(10054);
            // bad_version only supplies Beast's HTTP error category; every parse error in that
            // category means the bytes were no HTTP answer.
            if (error.category() == http::make_error_code(http::error::bad_version).category())
                return u"no valid HTTP answer from "_s + QString::fromStdString(address.Host) + u" ("_s
                    + QString::fromStdString(error.message()) + u')';
            return NetworkFailure(error);
        }
        const auto &message = parser.get();
        response.Code = int(message.result_int());
        // A 1xx response starts the loop again, with a new parser on the same buffer and
        // connection.
        if (response.Code / 100 == 1)
            continue; // an interim response; the real one follows
        response.Reason = FromStd(message.reason());
        // When the status line carries no reason phrase, the standard phrase for a known status is
        // used; for an unknown status the reason stays empty.
        if (response.Reason.isEmpty() && message.result() != http::status::unknown)
            response.Reason = FromStd(http::obsolete_reason(message.result()));
        if (const auto field = message.find(http::field::location); field != message.end())
            response.Location = QByteArray(field->value().data(), qsizetype(field->value().size()));
        if (const auto field = message.find(http::field::retry_after); field != message.end())
            response.RetryAfter = FromStd(field->value());
        response.Body = parser.release().body();
        return QString();
    }
}

QString TRdapConnection::Perform(const THttpsAddress &address, TResponse &response)
{
    // Each stage runs only when the one before it succeeded, and the first failure text is
    // returned.
    QString failure = Connect(address);
    if (failure.isEmpty())
        failure = Handshake(address);
    if (!failure.isEmpty())
        return failure;

    // Each field once, in this order.
    http::request<http::empty_body> request(http::verb::get, address.Target, 11);
    request.insert(http::field::host, address.HostHeader);
    request.insert(http::field::accept, "application/rdap+json");
    if (!m_request.UserAgent.isEmpty())
        request.insert(http::field::user_agent, m_request.UserAgent.toStdString());
    // With Connection: close the server ends the connection after its answer, so a body without a
    // length runs to that end, which Read accepts.
    request.insert(http::field::connection, "close");
    const error_code error = Run(NextWait(), [&](auto done) { http::async_write(m_stream, request, done); });
    if (error)
        return NetworkFailure(error);
    return Read(address, response);
}

// The statuses followed as redirects; 300 and 304, for example, are not among them, so such a
// response is returned as the answer.
bool IsRedirect(int code)
{
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Declared here so that the exported function below can call it; it is defined further down, in
// the same anonymous namespace.
TRdapOutcome PerformRdapExchange(const TRdapRequest &request);

} // namespace

// The exported entry point. The outcome is assigned whole on every path, so the caller always
// receives a URL and either a response or a Failure.
extern "C" __attribute__((visibility("default"))) void NameprobeRdapExchange(const TRdapRequest *request,
                                                                              TRdapOutcome *outcome)
{
    // Nothing may unwind into the loader, which was built apart from this module.
    try {
        *outcome = PerformRdapExchange(*request);
    } catch (const std::bad_alloc &) {
        *outcome = TRdapOutcome();
        // After an exception the outcome is reset, and it keeps only the URL first asked and a
        // failure text.
        outcome->URL = request->URL;
        outcome->Failure = u"out of memory"_s;
    } catch (...) {
        *outcome = TRdapOutcome();
        outcome->URL = request->URL;
        outcome->Failure = u"the HTTPS exchange failed"_s;
    }
}

namespace {

TRdapOutcome PerformRdapExchange(const TRdapRequest &request)
{
    TRdapOutcome outcome;
    outcome.URL = request.URL;

    // A new TLS context for each exchange, so the request's CaFile applies to that exchange.
    ssl::context tls(ssl::context::tls_client);
    // Servers that offer only protocol versions older than TLS 1.2 are refused.
    SSL_CTX_set_min_proto_version(tls.native_handle(), TLS1_2_VERSION);
    error_code error;
    tls.set_default_verify_paths(error);
    if (!request.CaFile.isEmpty()) {
        tls.load_verify_file(QFile::encodeName(request.CaFile).toStdString(), error);
        // An unreadable CA file fails the exchange before any connection is made.
        if (error) {
            outcome.Failure = u"cannot read the CA file "_s + request.CaFile + u": "_s + QString::fromStdString(error.message());
            return outcome;
        }
    }

    // The caller's deadline (a lookup's) bounds this exchange too.
    const Clock::time_point exchangeEnd = std::min(
        request.Limits.ExchangeLimitMs > 0 ? Clock::now() + std::chrono::milliseconds(request.Limits.ExchangeLimitMs)
                                           : Clock::time_point::max(),
        request.Limits.Deadline);
    QUrl url(request.URL);
    // Every URL asked so far, the first one included, so that a redirect back to any of them is
    // caught.
    QSet<QUrl> asked{url};
    for (int redirects = 0;; ++redirects) {
        // The URL is split afresh on each round, so a redirect target is held to the same rules as
        // the first URL.
        const THttpsAddress address = SplitHttpsAddress(url);
        if (!address.Valid) {
            outcome.Failure = address.Error;
            return outcome;
        }
        TResponse response;
        // Each hop uses a new connection. All hops share the TLS context and exchangeEnd, the
        // earlier of the ExchangeLimitMs end and the lookup's deadline, so redirects cannot
        // stretch the exchange.
        outcome.Failure = TRdapConnection(tls, request, exchangeEnd).Perform(address, response);
        if (!outcome.Failure.isEmpty())
            return outcome;
        // These fields replace the previous hop's, so the outcome describes the last response.
        outcome.StatusCode = response.Code;
        outcome.StatusText = response.Reason;
        outcome.RetryAfter = response.RetryAfter;
        outcome.Body = QByteArray(response.Body.data(), qsizetype(response.Body.size()));
        // A redirect status without a Location header is returned as the answer itself.
        if (!IsRedirect(response.Code) || !response.Location)
            return outcome;

        QString refused;
        const QUrl next = ResolveRedirect(url, *response.Location, refused);
        // ResolveRedirect returns an empty URL when it refuses the target, with its reason in
        // refused.
        if (next.isEmpty()) {
            outcome.Failure = refused;
            return outcome;
        }
        // The loop check comes before the count check, so a loop is reported as a loop even at the
        // limit.
        if (asked.contains(next)) {
            outcome.Failure = u"redirect loop at "_s + next.toString();
            return outcome;
        }
        // redirects counts the redirects already followed. Example: MaxRedirects 2 lets the first
        // and second redirect through and refuses the third; MaxRedirects 0 refuses the first.
        if (redirects >= request.Limits.MaxRedirects) {
            outcome.Failure = u"too many redirects (more than "_s + QString::number(request.Limits.MaxRedirects) + u')';
            return outcome;
        }
        asked.insert(next);
        url = next;
        // The outcome's URL moves with each redirect, so it names the address last asked even when
        // that hop fails.
        outcome.URL = url.toString();
    }
}

} // namespace
