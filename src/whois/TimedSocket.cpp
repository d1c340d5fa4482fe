/*
 * Gives each socket operation a deadline by running it asynchronously on the object's own
 * io_context next to a steady_timer set to that deadline. Run drives the context on the calling
 * thread until both the operation's handler and the timer's have run. ReadSome first takes data
 * that is already waiting, without the timer.
 */
#include "whois/TimedSocket.h"

#include <algorithm>
#include <vector>

namespace asio = boost::asio;
using boost::system::error_code;
using asio::ip::tcp;

TimedSocket::TimedSocket()
    : m_socket(m_io)
    , m_timer(m_io)
{
}

template <typename Start>
error_code TimedSocket::Run(Start start, Clock::time_point deadline)
{
    bool finished = false;
    bool timedOut = false;
    error_code result;
    m_timer.expires_at(deadline);
    // Once the completion handler cancels the timer, this runs with operation_aborted and does
    // nothing; the finished check covers an expiry that was already queued when the operation
    // completed.
    m_timer.async_wait([&](const error_code &error) {
        if (error || finished)
            return;
        timedOut = true;
        // Closing rather than cancelling: a connect over several addresses would
        // otherwise go on to the next one.
        error_code ignored;
        m_socket.close(ignored);
    });
    start([&](const error_code &error) {
        finished = true;
        result = error;
        m_timer.cancel();
    });
    // run() leaves the context stopped once its work is done, and every operation reuses it, so it
    // must be restarted. run() returns only after both handlers have run, so the locals they
    // capture by reference outlive them.
    m_io.restart();
    m_io.run();
    // A timeout turns into timed_out only when the operation failed; an operation that succeeded
    // in the same turn as the expiry keeps its success.
    if (timedOut && result)
        return asio::error::timed_out;
    return result;
}

error_code TimedSocket::Connect(const std::string &host, const std::string &port, Clock::time_point deadline)
{
    error_code error;
    tcp::resolver resolver(m_io);
    const tcp::resolver::results_type results = resolver.resolve(host, port, error);
    if (error)
        return error;
    std::vector<tcp::endpoint> endpoints;
    for (const auto &entry : results)
        endpoints.push_back(entry.endpoint());
    if (endpoints.empty())
        return asio::error::host_not_found;
    // stable_partition keeps the resolver's order within each family; async_connect then tries the
    // endpoints in turn until one connects or the last one fails, all under one deadline.
    std::stable_partition(endpoints.begin(), endpoints.end(),
                          [](const tcp::endpoint &endpoint) { return endpoint.address().is_v4(); });
    return Run(
        [&](auto done) {
            asio::async_connect(m_socket, endpoints,
                                [done](const error_code &e, const tcp::endpoint &) { done(e); });
        },
        deadline);
}

error_code TimedSocket::Write(asio::const_buffer data, Clock::time_point deadline)
{
    return Run(
        [&](auto done) {
            asio::async_write(m_socket, data, [done](const error_code &e, std::size_t) { done(e); });
        },
        deadline);
}

error_code TimedSocket::ReadSome(asio::mutable_buffer into, std::size_t &received, Clock::time_point deadline)
{
    received = 0;
    // What is already waiting is taken without arming the timer and waiting for the
    // socket: a large answer arrives in a thousand blocks, most of them waiting.
    if (Clock::now() < deadline && m_socket.is_open()) {
        error_code error;
        if (!m_socket.non_blocking())
            m_socket.non_blocking(true, error);
        if (!error) {
            const std::size_t taken = m_socket.read_some(into, error);
            // would_block or try_again means nothing is waiting yet, and the timed wait below
            // takes over; data, eof or any other failure is returned at once.
            if (error != asio::error::would_block && error != asio::error::try_again) {
                received = taken;
                return error;
            }
        }
    }
    return Run(
        [&](auto done) {
            m_socket.async_read_some(into, [done, &received](const error_code &e, std::size_t n) {
                received = n;
                done(e);
            });
        },
        deadline);
}

TimedSocket::Clock::time_point DeadlineAfter(int ms)
{
    // For example, ms = 120000 gives now plus two minutes, and ms = 0 gives now plus 24 hours.
    const auto span = ms > 0 ? std::chrono::milliseconds(ms) : std::chrono::hours(24);
    return TimedSocket::Clock::now() + span;
}

TimedSocket::Clock::time_point WaitDeadline(int timeoutMs, TimedSocket::Clock::time_point cap)
{
    if (timeoutMs <= 0)
        return cap;
    // For example, a 30000 ms timeout with the cap 10 s away yields the cap.
    return std::min(TimedSocket::Clock::now() + std::chrono::milliseconds(timeoutMs), cap);
}
