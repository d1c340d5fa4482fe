/*
 * Pins down which texts the value conversions accept and which they reject. Every rejection is
 * thrown as an EConvertError whose message quotes the input.
 */
#include "store/ValueConversion.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

struct BoolCase
{
    const char *text;
    std::optional<bool> expected; // nullopt: conversion error
};

TEST(ValueConversion, BooleanTextForms)
{
    const BoolCase cases[] = {
        {"true", true},   {"false", false}, {"TRUE", true},  {"tRuE", true},  {"False", false},
        {"1", true},      {"0", false},     {"-3", true},    {"yes", {}},     {"", {}},
        {"truth", {}},    {" true ", true},
        // Decimal numbers in any spelling; words that toDouble would take are no numbers.
        {"0.0", false},   {" 0.5 ", true},  {".5", true},    {"5.", true},    {"-0", false},
        {"+2", true},     {"1e3", true},    {"0e5", false},  {"1E-9", true},  {"nan", {}},
        {"NaN", {}},      {"inf", {}},      {"-inf", {}},    {"+INF", {}},    {"infinity", {}},
        {".", {}},        {"-", {}},        {"1e", {}},      {"e1", {}},      {"1.2.3", {}},
        {"0x1", {}},      {"1 0", {}},
    };
    for (const BoolCase &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        if (c.expected)
            EXPECT_EQ(TextToBool(text), *c.expected) << c.text;
        else
            EXPECT_THROW(TextToBool(text), EConvertError) << c.text;
    }
}

TEST(ValueConversion, IntegerTextForms)
{
    EXPECT_EQ(TextToInt32(QStringLiteral("-5")), -5);
    EXPECT_EQ(TextToInt32(QStringLiteral("2147483647")), 2147483647);
    // One past the 32-bit maximum must throw for Int32 yet convert for Int64, and the Int64
    // minimum must parse without overflow.
    EXPECT_THROW(TextToInt32(QStringLiteral("2147483648")), EConvertError);
    EXPECT_EQ(TextToInt64(QStringLiteral("2147483648")), 2147483648LL);
    EXPECT_EQ(TextToInt64(QStringLiteral("-9223372036854775808")), std::numeric_limits<qint64>::min());
    // Both widths reject empty text, letters, fractions, trailing units and hex.
    for (const char *bad : {"", "abc", "1.5", "12px", "0x10"}) {
        EXPECT_THROW(TextToInt32(QString::fromUtf8(bad)), EConvertError) << bad;
        EXPECT_THROW(TextToInt64(QString::fromUtf8(bad)), EConvertError) << bad;
    }
    EXPECT_EQ(BoolToText(true), QStringLiteral("true"));
    EXPECT_EQ(BoolToText(false), QStringLiteral("false"));
}

TEST(ValueConversion, ErrorNamesTheBadText)
{
    try {
        TextToInt32(QStringLiteral("12px"));
        FAIL() << "no conversion error";
    } catch (const EConvertError &error) {
        // The message puts the rejected text in single quotes.
        EXPECT_STREQ(error.what(), "'12px' is not a valid integer value");
    }
}

} // namespace
