#pragma once

#include "whois/AsioInclude.h"

#include <chrono>
#include <cstddef>
#include <string>

// A TCP connection whose every operation ends by a deadline. Blocking socket calls
// cannot time out, so each operation runs asynchronously on this object's own
// io_context, driven from the calling thread until it completes or its deadline
// closes the socket. A deadline that ran out reports asio::error::timed_out.
class TimedSocket
{
public:
    using Clock = std::chrono::steady_clock;

    TimedSocket();

    // Resolves the host (blocking, bounded by the system resolver), then tries its
    // addresses, IPv4 ones first.
    boost::system::error_code Connect(const std::string &host, const std::string &port,
                                      Clock::time_point deadline);
    boost::system::error_code Write(boost::asio::const_buffer data, Clock::time_point deadline);
    // Takes what is waiting, up to the buffer's size, once something is.
    boost::system::error_code ReadSome(boost::asio::mutable_buffer into, std::size_t &received,
                                       Clock::time_point deadline);

private:
    template <typename Start>
    boost::system::error_code Run(Start start, Clock::time_point deadline);

    boost::asio::io_context m_io;
    boost::asio::ip::tcp::socket m_socket;
    boost::asio::steady_timer m_timer;
};

// `ms` from now; zero or less means no bound of its own (a day).
TimedSocket::Clock::time_point DeadlineAfter(int ms);

// The deadline of one wait for data: `timeoutMs` from now, but never past `cap`.
TimedSocket::Clock::time_point WaitDeadline(int timeoutMs, TimedSocket::Clock::time_point cap);
