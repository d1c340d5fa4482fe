#pragma once

#include <string>
#include <string_view>

// An HTTP address taken apart the way requests need it. Addresses are handled as the
// bytes that go on the wire, so a Location header is followed byte for byte.
struct THttpAddress
{
    // False for another scheme than http (there is no TLS), no host or a bad port.
    bool Valid = false;
    // For the resolver: IPv6 literals without their brackets.
    std::string Host;
    int Port = 80;
    // The Host header: the host as written, with ":port" when the port is not 80.
    std::string HostHeader;
    // The path with everything from "?" on; "/" when the address has no path.
    std::string Target;
};

// Without "://" the scheme is http. User information before "@" is dropped.
THttpAddress SplitHttpAddress(std::string_view address);
