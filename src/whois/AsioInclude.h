#pragma once

// Boost 1.74's Asio uses std::exchange without including <utility>; GCC 12 in C++20
// mode no longer pulls it in indirectly. Every Asio or Beast include goes through here.
#include <utility>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http.hpp>
