/*
 * Tests SplitHttpsAddress, which takes an HTTPS QUrl apart into the host, port, Host header and
 * request target a connection needs, and ResolveRedirect, which turns a Location value into the
 * next address relative to the current one. Anything other than HTTPS is refused with an error
 * text and no usable address.
 */
#include "QtPrinting.h"
#include "rdap/RdapAddress.h"

#include <gtest/gtest.h>

namespace {

TEST(RdapAddress, HttpsAddressesTakenApart)
{
    const struct
    {
        const char *url;
        bool valid;
        const char *host;
        bool isAddress;
        const char *port;
        const char *hostHeader;
        const char *target;
    } cases[] = {
        {"https://rdap.test/domain/example.com", true, "rdap.test", false, "443", "rdap.test", "/domain/example.com"},
        {"HTTPS://RDAP.Test:8443", true, "rdap.test", false, "8443", "rdap.test:8443", "/"},
        {"https://127.0.0.1:9/a?b=c#frag", true, "127.0.0.1", true, "9", "127.0.0.1:9", "/a?b=c"},
        {"https://[::1]/x", true, "::1", true, "443", "[::1]", "/x"},
        {"https://user:pw@rdap.test/x y", true, "rdap.test", false, "443", "rdap.test", "/x%20y"},
        {"https://bücher.test/domain/a", true, "xn--bcher-kva.test", false, "443", "xn--bcher-kva.test", "/domain/a"},
        {"http://rdap.test/", false, "", false, "", "", ""},
        {"ftp://rdap.test/", false, "", false, "", "", ""},
        {"rdap.test/domain/a", false, "", false, "", "", ""},
        {"https:///nohost", false, "", false, "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const THttpsAddress address = SplitHttpsAddress(QUrl(QString::fromUtf8(c.url)));
        ASSERT_EQ(address.Valid, c.valid);
        if (!c.valid) {
            // For a refused address only the error prefix is checked, not the other fields.
            EXPECT_TRUE(address.Error.startsWith(QStringLiteral("not an HTTPS address: "))) << address.Error.toStdString();
            continue;
        }
        EXPECT_EQ(address.Host, c.host);
        EXPECT_EQ(address.HostIsAddress, c.isAddress);
        EXPECT_EQ(address.Port, c.port);
        EXPECT_EQ(address.HostHeader, c.hostHeader);
        EXPECT_EQ(address.Target, c.target);
    }
}

TEST(RdapAddress, RedirectsResolvedAndKeptOnHttps)
{
    const QUrl current(QStringLiteral("https://rdap.test/v1/domain/a.test?x=1"));
    const struct
    {
        const char *location;
        const char *expected; // empty: refused
        const char *error;
    } cases[] = {
        {"https://other.test/domain/a.test", "https://other.test/domain/a.test", ""},
        {"/v2/domain/a.test", "https://rdap.test/v2/domain/a.test", ""},
        {"b.test", "https://rdap.test/v1/domain/b.test", ""},
        {"../entity/292", "https://rdap.test/v1/entity/292", ""},
        {"//mirror.test/domain/a.test", "https://mirror.test/domain/a.test", ""},
        {" https://other.test/x#part \t", "https://other.test/x", ""},
        {"http://rdap.test/domain/a.test", "", "redirect to a non-HTTPS address refused: http://rdap.test/domain/a.test"},
        {"ftp://rdap.test/a", "", "redirect to a non-HTTPS address refused: ftp://rdap.test/a"},
        {"", "", "bad redirect address: "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.location);
        QString error;
        const QUrl next = ResolveRedirect(current, c.location, error);
        EXPECT_EQ(next.toString(), QString::fromUtf8(c.expected));
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
}

} // namespace
