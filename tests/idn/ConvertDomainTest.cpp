#include "idn/ConvertDomain.h"

#include <gtest/gtest.h>

namespace {

struct ConvertCase
{
    const char *name;
    const char *decoded; // cmDecode
    const char *encoded; // cmEncode
    const char *both;    // cmBoth
};

TEST(ConvertDomain, LabelByLabelInEachMode)
{
    const ConvertCase cases[] = {
        // Splitting and the final dot.
        {"", "", "", ""},
        {".", "", "", ""},
        {"example.com", "example.com", "example.com", "example.com"},
        {"example.com.", "example.com", "example.com", "example.com"},
        {"example.com..", "example.com.", "example.com.", "example.com."},
        {".com", ".com", ".com", ".com"},
        {"a..b", "a..b", "a..b", "a..b"},
        {"bücher..", "bücher.", "xn--bcher-kva.", "xn--bcher-kva."},
        // Only labels that change are replaced; letter case is kept.
        {"bücher.example", "bücher.example", "xn--bcher-kva.example", "xn--bcher-kva.example"},
        {"Bücher.example", "Bücher.example", "xn--Bcher-kva.example", "xn--Bcher-kva.example"},
        {"xn--bcher-kva.example", "bücher.example", "xn--bcher-kva.example", "bücher.example"},
        {"xn--bcher-kva.bücher", "bücher.bücher", "xn--bcher-kva.xn--bcher-kva", "bücher.xn--bcher-kva"},
        {"münchen.xn--e28h.", "münchen.😀", "xn--mnchen-3ya.xn--e28h", "xn--mnchen-3ya.😀"},
        // Upper-case digits decode like lower-case ones.
        {"xn--bcher-KVA", "bücher", "xn--bcher-KVA", "bücher"},
        // The prefix alone, an upper-case prefix, undecodable codes.
        {"xn--", "xn--", "xn--", "xn--"},
        {"XN--e28h.Xn--e28h", "XN--e28h.Xn--e28h", "XN--e28h.Xn--e28h", "XN--e28h.Xn--e28h"},
        {"xn--bcher-k!a.com", "xn--bcher-k!a.com", "xn--bcher-k!a.com", "xn--bcher-k!a.com"},
        {"xn--bcher-kv", "xn--bcher-kv", "xn--bcher-kv", "xn--bcher-kv"},
        {"xn--bücher", "xn--bücher", "xn--bücher", "xn--bücher"},
        // A valid code of basic code points only decodes to a plain label.
        {"xn--abc-", "abc", "xn--abc-", "abc"},
    };
    for (const ConvertCase &c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(ConvertDomain(name, cmDecode), QString::fromUtf8(c.decoded)) << c.name;
        EXPECT_EQ(ConvertDomain(name, cmEncode), QString::fromUtf8(c.encoded)) << c.name;
        EXPECT_EQ(ConvertDomain(name, cmBoth), QString::fromUtf8(c.both)) << c.name;
    }
}

TEST(ConvertDomain, LabelsThatDoNotConvertStayAsTheyWere)
{
    // A lone surrogate has no code point; the label goes out as typed.
    const QString lone = QStringLiteral("a") + QChar(0xD800) + QStringLiteral(".example");
    EXPECT_EQ(ConvertDomain(lone, cmEncode), lone);
    EXPECT_EQ(ConvertDomain(lone, cmBoth), lone);
}

// Built from QChar: QString::fromUtf8 would drop the leading U+FEFF of the table's names.
TEST(ConvertDomain, LeadingZeroWidthNoBreakSpaceIsKept)
{
    const QChar mark(0xFEFF);
    const struct
    {
        QString name;
        QString encoded;
    } cases[] = {
        {mark + QStringLiteral("ü.example"), QStringLiteral("xn--tda7611k.example")},
        {QStringLiteral("a.") + mark, QStringLiteral("a.xn--qg7c")},
        {mark + QStringLiteral("a.") + mark + QStringLiteral("ü"), QStringLiteral("xn--a-6m0i.xn--tda7611k")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ConvertDomain(c.name, cmEncode), c.encoded) << c.encoded.toStdString();
        EXPECT_EQ(ConvertDomain(c.encoded, cmDecode), c.name) << c.encoded.toStdString();
        EXPECT_EQ(ConvertDomain(c.encoded, cmBoth), c.name) << c.encoded.toStdString();
    }
}

} // namespace
