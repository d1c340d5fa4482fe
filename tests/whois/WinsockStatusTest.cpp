/*
 * Checks the Winsock-style status numbers and texts that report socket and resolver failures.
 * WinsockStatusText maps a code to its description. It gives an empty string for 0 and "Other
 * Winsock error (N)" for any code outside its table. WinsockCodeFromError maps Boost.Asio and
 * errno error codes onto those numbers, and the default error_code maps to 0.
 */
#include "whois/AsioInclude.h"
#include "whois/WinsockStatus.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// The cases sample the table's known codes and the numbers just outside each of its ranges, plus a
// negative code.
TEST(WinsockStatus, DescriptionsAndUnknownCodes)
{
    const struct
    {
        int code;
        const char *text;
    } cases[] = {
        {0, ""},
        {10004, "Interrupted system call"},
        {10035, "Operation would block"},
        {10049, "Can't assign requested address"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10053, "Software caused connection abort"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10064, "Host is down"},
        {10065, "No route to host"},
        {10071, "Too many levels of remote in path"},
        {10101, "Disconnect"},
        {11001, "Host not found"},
        {11002, "Non authoritative - host not found"},
        {11003, "Non recoverable error"},
        {11004, "Valid name, no data record of requested type"},
        // Gaps around the table's ranges.
        {10001, "Other Winsock error (10001)"},
        {10034, "Other Winsock error (10034)"},
        {10072, "Other Winsock error (10072)"},
        {10094, "Other Winsock error (10094)"},
        {11000, "Other Winsock error (11000)"},
        {11005, "Other Winsock error (11005)"},
        {-1, "Other Winsock error (-1)"},
    };
    // The code is streamed on failure, since several expected texts differ only slightly.
    for (const auto &c : cases)
        EXPECT_EQ(WinsockStatusText(c.code), QString::fromUtf8(c.text)) << c.code;
}

TEST(WinsockStatus, EveryTabledCodeHasItsOwnDescription)
{
    std::vector<int> codes = {10004, 10009, 10013, 10014, 10022, 10024, 10091, 10092, 10093, 10101,
                              11001, 11002, 11003, 11004};
    // Every number from 10035 to 10071 is required to have a text, so a hole in that range fails
    // here.
    for (int code = 10035; code <= 10071; ++code)
        codes.push_back(code);
    QStringList seen;
    for (const int code : codes) {
        const QString text = WinsockStatusText(code);
        // Neither an empty text nor the "Other" fallback counts as a description.
        EXPECT_FALSE(text.isEmpty() || text.startsWith(QLatin1String("Other"))) << code;
        // No two codes may share a description, which catches a row copied without its text being
        // changed.
        EXPECT_FALSE(seen.contains(text)) << code << " repeats " << text.toStdString();
        seen << text;
    }
}

// The peer closing early (eof), a broken pipe (EPIPE) and a reset all map to 10054. A
// default-constructed error_code maps to 0, meaning no error.
TEST(WinsockStatus, SocketAndResolverErrorsMapOntoWinsockNumbers)
{
    namespace aerror = boost::asio::error;
    using boost::system::error_code;
    const struct
    {
        error_code error;
        int code;
    } cases[] = {
        {error_code(), 0},
        {aerror::eof, 10054},
        {aerror::connection_reset, 10054},
        {aerror::timed_out, 10060},
        {aerror::connection_refused, 10061},
        {aerror::host_unreachable, 10065},
        {aerror::network_unreachable, 10051},
        {aerror::network_down, 10050},
        {aerror::connection_aborted, 10053},
        {error_code(EHOSTDOWN, boost::system::system_category()), 10064},
        {error_code(EADDRNOTAVAIL, boost::system::system_category()), 10049},
        {error_code(EPIPE, boost::system::system_category()), 10054},
        {aerror::no_buffer_space, 10055},
        {aerror::host_not_found, 11001},
        {aerror::host_not_found_try_again, 11002},
        {aerror::no_recovery, 11003},
        {aerror::no_data, 11004},
        {aerror::service_not_found, 10109},
    };
    // The error's own message names the failing case.
    for (const auto &c : cases)
        EXPECT_EQ(WinsockCodeFromError(c.error), c.code) << c.error.message();
}

} // namespace
