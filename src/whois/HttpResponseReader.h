#pragma once

#include <boost/system/error_code.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Cookies a server set during one exchange, name and value, in the order first set.
using THttpCookies = std::vector<std::pair<std::string, std::string>>;

struct THttpResponse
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

// Appends what the peer sent next to input; an error (the end of the connection
// included) when nothing more will come.
using THttpReadMore = std::function<boost::system::error_code(std::string &input)>;

// Reads the response that input starts with, asking readMore whenever it needs more
// bytes; what follows the response stays in input. Interim (1xx) responses are passed
// over, Set-Cookie fields go into cookies, a body past maxBodyBytes makes it OverCap.
// Kept apart from the socket so that the bytes a server sends can be tried without one.
THttpResponse ReadHttpResponse(std::string &input, const THttpReadMore &readMore, std::uint64_t maxBodyBytes,
                               THttpCookies &cookies);
