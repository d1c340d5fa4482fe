/*
 * Table tests of form encoding and address splitting: PercentEncode for raw bytes, EncodeFormPairs
 * for key/value lists, and SplitHttpAddress for URLs. Each table row pairs an input with its exact
 * expected output.
 */
#include "whois/FormEncoding.h"
#include "whois/HttpAddress.h"

#include <gtest/gtest.h>

namespace {

// Letters, digits and !$'()*,-. pass through unchanged, while "_" and "~" are escaped. Each byte
// is encoded on its own in upper-case hex, so the two UTF-8 bytes of é become %C3%A9.
TEST(FormEncoding, PercentEncodeEscapeSet)
{
    const struct
    {
        QByteArray bytes;
        const char *encoded;
    } cases[] = {
        {"a b_c~d*e", "a%20b%5Fc%7Ed*e"},
        {"\xC3\xA9", "%C3%A9"},
        {"AZaz09!$'()*,-.", "AZaz09!$'()*,-."},
        {"\"#%&+/:;<=>?@[\\]^_`{|}~", "%22%23%25%26%2B%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%5F%60%7B%7C%7D%7E"},
        {QByteArray("\x00\x01\x1F\x20\x7F\x80\xFF", 7), "%00%01%1F%20%7F%80%FF"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PercentEncode(c.bytes), QLatin1String(c.encoded)) << c.encoded;
}

// Keys and values are UTF-8 and percent-encoded, and every pair ends in "&", including the last.
// An empty list gives an empty string.
TEST(FormEncoding, PairsEachEndInAmpersand)
{
    const auto pair = [](const char *key, const char *value) {
        return TKeyValue{QString::fromUtf8(key), QString::fromUtf8(value)};
    };
    const struct
    {
        THTTPData pairs;
        const char *encoded;
    } cases[] = {
        {{}, ""},
        {{pair("a", "b")}, "a=b&"},
        {{pair("action", "update"), pair("guid", "G")}, "action=update&guid=G&"},
        {{pair("k", "")}, "k=&"},
        {{pair("a=b", "c&d"), pair("caf\xC3\xA9", "x y")}, "a%3Db=c%26d&caf%C3%A9=x%20y&"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EncodeFormPairs(c.pairs), QLatin1String(c.encoded)) << c.encoded;
}

// The scheme is optional and case-insensitive, user info is dropped and the port defaults to 80.
// The Host header leaves out port 80 and keeps IPv6 brackets. A missing path becomes "/", and an
// empty port after the colon also means 80.
TEST(FormEncoding, AddressSplitIntoHostPortAndTarget)
{
    const struct
    {
        const char *address;
        bool valid;
        const char *host;
        int port;
        const char *hostHeader;
        const char *target;
    } cases[] = {
        {"http://example.com/callback/?", true, "example.com", 80, "example.com", "/callback/?"},
        {"example.com:8080/x?q=x&", true, "example.com", 8080, "example.com:8080", "/x?q=x&"},
        {"HTTP://Example.com?", true, "Example.com", 80, "Example.com", "/?"},
        {"http://h:80/p?", true, "h", 80, "h", "/p?"},
        {"http://user:pw@h:81/p?a=1?", true, "h", 81, "h:81", "/p?a=1?"},
        {"http://[::1]:8080/a?", true, "::1", 8080, "[::1]:8080", "/a?"},
        {"http://[::1]/a", true, "::1", 80, "[::1]", "/a"},
        {"http://h:/p", true, "h", 80, "h", "/p"},
        {"https://h/p?", false, "", 80, "", ""},
        {"http://:81/?", false, "", 80, "", ""},
        {"http://h:99999/?", false, "", 80, "", ""},
        {"http://h:8x/?", false, "", 80, "", ""},
        {"http://h:+81/?", false, "", 80, "", ""},
        // A relative Location names no host: it is not resolved against anything.
        {"/next?", false, "", 80, "", ""},
    };
    for (const auto &c : cases) {
        const THttpAddress split = SplitHttpAddress(c.address);
        EXPECT_EQ(split.Valid, c.valid) << c.address;
        // Skipping when either flag is false avoids comparing fields after a Valid mismatch has
        // already been reported.
        if (!c.valid || !split.Valid)
            continue;
        EXPECT_EQ(split.Host, c.host) << c.address;
        EXPECT_EQ(split.Port, c.port) << c.address;
        EXPECT_EQ(split.HostHeader, c.hostHeader) << c.address;
        EXPECT_EQ(split.Target, c.target) << c.address;
    }
}

} // namespace
