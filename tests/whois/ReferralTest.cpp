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
        {"refer: whois.verisign-grs.com", ""},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractReferral(QString::fromUtf8(c.answer)), QString::fromUtf8(c.referral)) << c.answer;
}

TEST(ExtractReferral, AnyLineBreakAndNonAsciiAroundTheName)
{
    EXPECT_EQ(ExtractReferral(QStringLiteral("Имя: пример\u2028Whois Server: whois.ru.example\u2029")),
              QStringLiteral("whois.ru.example"));
}

} // namespace
