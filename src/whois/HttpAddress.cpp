/*
 * Takes an http address apart in order: optional scheme, authority up to the first "/" or "?",
 * target, user information, host and port. Any failure returns early with Valid still false, and
 * only a full pass sets it.
 */
#include "whois/HttpAddress.h"

#include <algorithm>
#include <cctype>

namespace {

bool IsHttpScheme(std::string_view scheme)
{
    return scheme.size() == 4 && std::equal(scheme.begin(), scheme.end(), "http", [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) == b;
           });
}

// Digits only, 1 to 65535; 0 when not a port.
int ParsePort(std::string_view text)
{
    // At most five digits keeps the value below 100000, far from int overflow; "0" gives 0 and so
    // fails.
    if (text.empty() || text.size() > 5)
        return 0;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return 0;
        port = port * 10 + (c - '0');
    }
    return port <= 65535 ? port : 0;
}

} // namespace

THttpAddress SplitHttpAddress(std::string_view address)
{
    THttpAddress result;
    std::string_view rest = address;
    const std::size_t schemeEnd = rest.find("://");
    if (schemeEnd != std::string_view::npos) {
        if (!IsHttpScheme(rest.substr(0, schemeEnd)))
            return result;
        rest.remove_prefix(schemeEnd + 3);
    }

    // npos is the largest size_t, so min picks whichever of "/" and "?" comes first, or npos when
    // neither occurs.
    const std::size_t authorityEnd = std::min(rest.find('/'), rest.find('?'));
    std::string_view authority = rest.substr(0, authorityEnd);
    result.Target = authorityEnd == std::string_view::npos ? std::string() : std::string(rest.substr(authorityEnd));
    if (result.Target.empty() || result.Target.front() != '/')
        result.Target.insert(0, 1, '/');
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    std::string_view host = authority;
    std::string_view portText;
    // For "[::1]:8080" the resolver host is "::1", the header host "[::1]" and the port text
    // "8080".
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return result;
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            return result;
        host = authority.substr(0, close + 1);
        result.Host = std::string(authority.substr(1, close - 1));
        portText = after.empty() ? after : after.substr(1);
    } else {
        // Without brackets the first colon splits the host from the port, and "host:" leaves empty
        // port text and so port 80.
        if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            portText = authority.substr(colon + 1);
        }
        result.Host = std::string(host);
    }
    if (result.Host.empty())
        return result;
    if (!portText.empty()) {
        result.Port = ParsePort(portText);
        if (result.Port == 0)
            return result;
    }

    result.HostHeader = std::string(host);
    // Port 80 is left out of the header whether it was written or defaulted, so "a:80" gives "a".
    if (result.Port != 80)
        result.HostHeader += ':' + std::to_string(result.Port);
    result.Valid = true;
    return result;
}
