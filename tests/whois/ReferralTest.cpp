/*
 * Tests ExtractReferral and TReferralScanner on one table of answers. The table covers which line
 * names the next server, how exactly each label must be spelled, and how Whois Server and
 * Registrar Whois lines take precedence over IANA's refer form. Every case is checked three ways:
 * as a whole text, as text a line at a time, and as UTF-8 bytes a line at a time. All three
 * results must agree.
 */
#include "whois/Referral.h"

#include <gtest/gtest.h>

namespace {

TEST(ExtractReferral, Table)
{
    const struct
    {
        const char *answer;
        const char *referral;
    } cases[] = {
        {"Domain Name: EXAMPLE.COM\r\n   Whois Server: whois.a.example\r\n", "whois.a.example"},
        {"Whois Server: a.example\nRegistrar Whois: b.example\n", "b.example"},
        {"Registrar Whois: b.example\nWhois Server: a.example\n", "b.example"},
        {"Whois Server:a.example", ""},
        {"Whois  Server: a.example", ""},
        {"Whois Server: http://whois.example", "http"},
        {"   Registrar WHOIS Server: whois.registrar.example\n", "whois.registrar.example"},
        {"WHOIS SERVER: Whois.B_1.example, since 2001", "Whois.B_1.example"},
        {"Whois Server: \xC3\xBC.example", ""},
        // Hyphens belong to host names.
        {"Registrar WHOIS Server: whois.example-registrar.test\r\n", "whois.example-registrar.test"},
        {"Whois Server: -x-.example-", "-x-.example-"},
        // IANA's form, taken only when neither pattern above matches.
        {"refer: whois.verisign-grs.com", "whois.verisign-grs.com"},
        {"% IANA WHOIS server\r\n\r\nrefer:        whois.nic.example\r\n", "whois.nic.example"},
        {"domain: X\n  REFER:\twhois.nic.example x\n", "whois.nic.example"},
        {"refer: a.example\nWhois Server: b.example\n", "b.example"},
        {"refer:whois.nic.example", ""},
        {"prefer: whois.nic.example", ""},
        {"see refer: whois.nic.example", ""},
        {"refer:   \nwhois.nic.example", ""},
        {"", ""},
    };
    for (const auto &c : cases) {
        const QString answer = QString::fromUtf8(c.answer);
        EXPECT_EQ(ExtractReferral(answer), QString::fromUtf8(c.referral)) << c.answer;

        // Scanned a line at a time, as the lookup scans a large answer, as text and as
        // the bytes that came.
        TReferralScanner scanner;
        TReferralScanner bytesScanner;
        const QByteArrayView bytes(c.answer);
        qsizetype start = 0;
        // Each slice keeps its own line end, and the last slice runs to the end of the text even
        // without one.
        for (qsizetype i = 0; i <= answer.size(); ++i) {
            if (i == answer.size() || answer[i] == u'\n') {
                scanner.Scan(answer.mid(start, i + 1 - start));
                start = i + 1;
            }
        }
        for (qsizetype from = 0; from < bytes.size();) {
            // The bytes are sliced the same way; an empty answer gives no slices at all.
            const qsizetype end = bytes.indexOf('\n', from) < 0 ? bytes.size() : bytes.indexOf('\n', from) + 1;
            // Every answer in the table is valid UTF-8, so each byte slice is accepted.
            EXPECT_TRUE(bytesScanner.ScanUtf8(bytes.sliced(from, end - from)));
            from = end;
        }
        // Registrar Whois wins in either order, so the scanner has to keep what it found on
        // earlier lines rather than simply take the last match.
        EXPECT_EQ(scanner.Referral(), QString::fromUtf8(c.referral)) << "line by line: " << c.answer;
        EXPECT_EQ(bytesScanner.Referral(), QString::fromUtf8(c.referral)) << "bytes line by line: " << c.answer;
    }
}

TEST(ExtractReferral, BytesThatAreNotUtf8AreLeftToTheCaller)
{
    TReferralScanner scanner;
    // A line that is not valid UTF-8 is refused whole, referral included, and left for the caller
    // to decode; a later valid line is still scanned.
    EXPECT_FALSE(scanner.ScanUtf8("Registrar Whois: a.example Soci\xE9t\xE9\r\n"));
    EXPECT_FALSE(scanner.ScanUtf8("Whois Server: b.example \xED\xA0\x80"));
    EXPECT_TRUE(scanner.Referral().isEmpty());
    EXPECT_TRUE(scanner.ScanUtf8("Whois Server: c.example\r\n"));
    EXPECT_EQ(scanner.Referral(), QStringLiteral("c.example"));
}

TEST(ExtractReferral, AnyLineBreakAndNonAsciiAroundTheName)
{
    // U+2028 and U+2029 count as line breaks, so the name is found on the middle line and stops
    // before U+2029.
    EXPECT_EQ(ExtractReferral(QStringLiteral("Имя: пример\u2028Whois Server: whois.ru.example\u2029")),
              QStringLiteral("whois.ru.example"));
}

} // namespace
