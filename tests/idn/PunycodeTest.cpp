/*
 * Checks TPunyClass::Encode and TPunyClass::Decode, which convert between a QString label and its
 * Punycode text, against the RFC 3492 samples, hand-picked edge cases and GNU libidn's coder
 * reached through ReferenceEncode and ReferenceDecode. Labels are built from code point arrays
 * with FromCodePoints, so each case states its code points exactly. The tests expect failure to
 * show in two ways: Encode hands back its input unchanged, and Decode gives an empty QString.
 * Random rounds from fixed-seed mt19937 generators compare against libidn and check that any
 * decoded text encodes and decodes back to itself.
 */
#include "idn/Punycode.h"
#include "idn/PunycodeReference.h"

#include <gtest/gtest.h>

#include <QList>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace {

// Not QString::fromUcs4: it drops a leading U+FEFF.
QString FromCodePoints(std::u32string_view points)
{
    // Each code point goes through QChar::fromUcs4, which yields one UTF-16 unit or a surrogate
    // pair, so U+1F600 becomes two units and a leading U+FEFF survives.
    QString text;
    for (const char32_t c : points)
        text += QStringView(QChar::fromUcs4(c));
    return text;
}

std::string Printable(const QString &text)
{
    // Failure messages take std::string, so the text is passed as UTF-8 to keep non-Latin labels
    // readable.
    return text.toUtf8().toStdString();
}

bool AllScalarValues(std::u32string_view points)
{
    // True only if no value is above U+10FFFF or in D800 to DFFF, and also for an empty array; it
    // filters libidn's decode results, which may hold surrogates.
    return std::none_of(points.begin(), points.end(),
                        [](char32_t c) { return c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF); });
}

// code is the text Decode must read; encoded, when not null, is what Encode must write instead,
// because the sample carries a case annotation or holds basic code points only.
struct Sample
{
    const char *name;
    std::u32string_view label;
    const char *code;
    const char *encoded; // what Encode gives when it differs from code
};

// RFC 3492 section 7.1.
const Sample RfcSamples[] = {
    {"A Arabic",
     U"\u0644\u064A\u0647\u0645\u0627\u0628\u062A\u0643\u0644\u0645\u0648\u0634\u0639\u0631\u0628\u064A\u061F",
     "egbpdaj6bu4bxfgehfvwxn", nullptr},
    {"B Chinese simplified", U"\u4ED6\u4EEC\u4E3A\u4EC0\u4E48\u4E0D\u8BF4\u4E2D\u6587", "ihqwcrb4cv8a8dqg056pqjye",
     nullptr},
    {"C Chinese traditional", U"\u4ED6\u5011\u7232\u4EC0\u9EBD\u4E0D\u8AAA\u4E2D\u6587",
     "ihqwctvzc91f659drss3x8bo0yb", nullptr},
    {"D Czech", U"Pro\u010Dprost\u011Bnemluv\u00ED\u010Desky", "Proprostnemluvesky-uyb24dma41a", nullptr},
    {"E Hebrew",
     U"\u05DC\u05DE\u05D4\u05D4\u05DD\u05E4\u05E9\u05D5\u05D8\u05DC\u05D0\u05DE\u05D3\u05D1\u05E8\u05D9\u05DD\u05E2"
     U"\u05D1\u05E8\u05D9\u05EA",
     "4dbcagdahymbxekheh6e0a7fei0b", nullptr},
    {"F Hindi",
     U"\u092F\u0939\u0932\u094B\u0917\u0939\u093F\u0928\u094D\u0926\u0940\u0915\u094D\u092F\u094B\u0902\u0928\u0939"
     U"\u0940\u0902\u092C\u094B\u0932\u0938\u0915\u0924\u0947\u0939\u0948\u0902",
     "i1baa7eci9glrd9b2ae1bj0hfcgg6iyaf8o0a1dig0cd", nullptr},
    {"G Japanese",
     U"\u306A\u305C\u307F\u3093\u306A\u65E5\u672C\u8A9E\u3092\u8A71\u3057\u3066\u304F\u308C\u306A\u3044\u306E\u304B",
     "n8jok5ay5dzabd5bym9f0cm5685rrjetr6pdxa", nullptr},
    {"H Korean",
     U"\uC138\uACC4\uC758\uBAA8\uB4E0\uC0AC\uB78C\uB4E4\uC774\uD55C\uAD6D\uC5B4\uB97C\uC774\uD574\uD55C\uB2E4\uBA74"
     U"\uC5BC\uB9C8\uB098\uC88B\uC744\uAE4C",
     "989aomsvi5e83db1d2a355cv1e0vak1dwrv93d5xbh15a0dt30a5jpsd879ccm6fea98c", nullptr},
    // The "D" is a case annotation on a digit: read, never written.
    {"I Russian",
     U"\u043F\u043E\u0447\u0435\u043C\u0443\u0436\u0435\u043E\u043D\u0438\u043D\u0435\u0433\u043E\u0432\u043E\u0440"
     U"\u044F\u0442\u043F\u043E\u0440\u0443\u0441\u0441\u043A\u0438",
     "b1abfaaepdrnnbgefbaDotcwatmq2g4l", "b1abfaaepdrnnbgefbadotcwatmq2g4l"},
    {"J Spanish", U"Porqu\u00E9nopuedensimplementehablarenEspa\u00F1ol",
     "PorqunopuedensimplementehablarenEspaol-fmd56a", nullptr},
    {"K Vietnamese", U"T\u1EA1isaoh\u1ECDkh\u00F4ngth\u1EC3ch\u1EC9n\u00F3iti\u1EBFngVi\u1EC7t",
     "TisaohkhngthchnitingVit-kjcr8268qyxafd2f1b9g", nullptr},
    {"L 3 nen B gumi", U"3\u5E74B\u7D44\u91D1\u516B\u5148\u751F", "3B-ww4c5e180e575a65lsy2b", nullptr},
    {"M with SUPER MONKEYS", U"\u5B89\u5BA4\u5948\u7F8E\u6075-with-SUPER-MONKEYS",
     "-with-SUPER-MONKEYS-pc58ag80a8qai00g7n9n", nullptr},
    {"N Hello Another Way", U"Hello-Another-Way-\u305D\u308C\u305E\u308C\u306E\u5834\u6240",
     "Hello-Another-Way--fc4qua05auwb3674vfr0b", nullptr},
    {"O hitotsu yane", U"\u3072\u3068\u3064\u5C4B\u6839\u306E\u4E0B2", "2-u9tlzr9756bt3uc0v", nullptr},
    {"P Maji de Koi", U"Maji\u3067Koi\u3059\u308B5\u79D2\u524D", "MajiKoi5-783gue6qz075azm5e", nullptr},
    {"Q pafii de runba", U"\u30D1\u30D5\u30A3\u30FCde\u30EB\u30F3\u30D0", "de-jg4avhby1noc0d", nullptr},
    {"R sono supiido de", U"\u305D\u306E\u30B9\u30D4\u30FC\u30C9\u3067", "d9juau41awczczp", nullptr},
    // Basic code points only: the coder leaves such a label alone instead of adding "-".
    {"S dollar", U"-> $1.00 <-", "-> $1.00 <--", "-> $1.00 <-"},
};

// Each sample is checked both ways: decoding code must give the label, and encoding the label must
// give encoded if set, else code.
TEST(Punycode, RfcSamplesBothWays)
{
    for (const Sample &s : RfcSamples) {
        const QString label = FromCodePoints(s.label);
        const QString code = QString::fromLatin1(s.code);
        EXPECT_EQ(TPunyClass::Decode(code), label) << s.name;
        EXPECT_EQ(TPunyClass::Encode(label), QString::fromLatin1(s.encoded ? s.encoded : s.code)) << s.name;
    }
}

TEST(Punycode, EncodeEdges)
{
    struct Case
    {
        std::u32string_view label;
        const char *code;
    };
    const Case cases[] = {
        {U"", ""},
        {U"abc", "abc"},         // no delimiter after basic-only labels
        {U"a-b-", "a-b-"},
        {U"\u00FC", "tda"},      // no delimiter before the digits
        {U"b\u00FCcher", "bcher-kva"},
        {U"B\u00FCCHER", "BCHER-kva"},
        {U"\U0001F600", "e28h"}, // a surrogate pair is one code point
        {U"a\U0010FFFF\u0080", "a-ba260354a"},
    };
    for (const Case &c : cases) {
        const QString label = FromCodePoints(c.label);
        EXPECT_EQ(TPunyClass::Encode(label), QString::fromLatin1(c.code)) << Printable(label);
    }
}

TEST(Punycode, EncodeLeavesWhatItCannotEncode)
{
    // A lone surrogate is no code point, so Encode returns each of these labels as it got them.
    const QString lone[] = {
        QString(QChar(0xD800)),
        QStringLiteral("a") + QChar(0xDC00) + QStringLiteral("\u00FC"),
        QStringLiteral("\u00FC") + QChar(0xDBFF), // high surrogate at the end
    };
    for (const QString &label : lone)
        EXPECT_EQ(TPunyClass::Encode(label), label);

    // The second delta is about (0x10FFFF - 0x80) * (count + 1), which passes 2^31 - 1
    // between 1000 and 2000 leading code points.
    const auto label = [](int count) { return QString(count, QChar(0x80)) + FromCodePoints(U"\U0010FFFF"); };
    // The 1000-point label is checked by a round trip rather than by a fixed code.
    const QString fits = label(1000);
    EXPECT_EQ(TPunyClass::Decode(TPunyClass::Encode(fits)), fits);
    const QString overflows = label(2000);
    EXPECT_EQ(TPunyClass::Encode(overflows), overflows);
}

// A case whose label is empty expects failure, an empty QString; for "" the empty result is also
// the correct decoding. Digits are read without regard to case, so "TDA" and "KvA" decode like
// lower case.
TEST(Punycode, DecodeEdges)
{
    struct Case
    {
        const char *code;
        std::u32string_view label; // empty: failure
    };
    const Case cases[] = {
        {"", U""},
        {"a", U"\u0080"},
        {"tda", U"\u00FC"},
        {"TDA", U"\u00FC"},
        {"bcher-KvA", U"b\u00FCcher"},
        {"BCHER-kva", U"B\u00FCCHER"},
        {"abc-", U"abc"},
        {"--", U"-"},
        {"a-b--kva", U"\u0115a-b-"}, // only the last "-" delimits
        {"e28h", U"\U0001F600"},
        {"-", U""},           // a leading "-" is no digit
        {"-kva", U""},
        {"bcher-kv", U""},    // ends inside a number
        {"bcher-k!a", U""},
        {"bcher-k a", U""},
        {"999999999", U""},   // overflow of i
        {"zzzzzzzzzzzzzzzzzzzzzzzz", U""},
        {"a-99999999", U""},
        {"a-8s902716a", U""}, // U+7FFFFFFF: i passes 2^31 - 1
        // Values next to the surrogates and the last code point.
        {"a-pc4g", U"a\uD7FF"},
        {"a-rc4g", U""},      // U+D800
        {"a-7z5g", U""},      // U+DBFF
        {"a-9z5g", U""},      // U+DC00
        {"a-qo7g", U""},      // U+DFFF
        {"a-so7g", U"a\uE000"},
        {"a-h023p", U"a\U0010FFFF"},
        {"a-j023p", U""},     // U+110000
    };
    for (const Case &c : cases)
        EXPECT_EQ(TPunyClass::Decode(QString::fromLatin1(c.code)), FromCodePoints(c.label)) << c.code;

    // Any character at or above U+0080 in the input fails the whole decode, whether it sits before
    // the delimiter or among the digits.
    const QString nonBasic[] = {QStringLiteral("b\u00FCcher-kva"), QStringLiteral("\u00FC-"),
                                FromCodePoints(U"\U0001F600-kva")};
    for (const QString &code : nonBasic)
        EXPECT_EQ(TPunyClass::Decode(code), QString()) << Printable(code);
}

// Qt's UCS-4 conversion takes a leading U+FEFF for a byte-order mark; in a label it
// is a character like any other.
TEST(Punycode, LeadingZeroWidthNoBreakSpaceIsACharacter)
{
    const struct
    {
        std::u32string_view label;
        const char *code;
    } cases[] = {
        {U"\uFEFF\u00FC", "tda7611k"},
        {U"\uFEFF", "qg7c"},
        {U"\uFEFFa", "a-6m0i"},
        {U"a\uFEFF", "a-7m0i"},
    };
    for (const auto &c : cases) {
        const QString label = FromCodePoints(c.label);
        // Every code point here is below U+10000, so one UTF-16 unit each; equal sizes show the
        // U+FEFF was kept.
        ASSERT_EQ(label.size(), qsizetype(c.label.size()));
        EXPECT_EQ(TPunyClass::Encode(label), QString::fromLatin1(c.code)) << c.code;
        EXPECT_EQ(TPunyClass::Decode(QString::fromLatin1(c.code)), label) << c.code;
    }
}

TEST(Punycode, DecodeLimitHoldsForLongLabels)
{
    // Behind 2000 basic code points even i = 2^31 would give a code point in range;
    // the limit holds anyway.
    const QString basic(2000, u'a');
    // The first digit of the number has weight 1, so "w416146o" and "x416146o" differ in i by
    // exactly one, putting the second call at 2^31.
    const QString atLimit = TPunyClass::Decode(basic + QStringLiteral("-w416146o")); // i = 2^31 - 1
    EXPECT_EQ(atLimit, QString(442, u'a') + FromCodePoints(U"\U001060B5") + QString(1558, u'a'));
    EXPECT_EQ(TPunyClass::Decode(basic + QStringLiteral("-x416146o")), QString()); // i = 2^31
}

// Picks one of six kinds: a letter, digit or "-" from a 13-character list; any ASCII value; a BMP
// value above 0x7F; a supplementary value; or, for two of the six outcomes, near plus 0 to 5.
char32_t RandomCodePoint(std::mt19937 &random, char32_t near)
{
    switch (random() % 6) {
    case 0:
        return U"abcxyzABZ019-"[random() % 13];
    case 1:
        return random() % 0x80;
    case 2: {
        const char32_t c = 0x80 + random() % (0x10000 - 0x80);
        // Values in D800 to DFFF are moved up by 0x800 into E000 to E7FF, so every result is a
        // scalar value.
        return c >= 0xD800 && c <= 0xDFFF ? c + 0x800 : c;
    }
    case 3:
        // 0x10000 plus at most 0xFFFFF reaches U+10FFFF and no further.
        return 0x10000 + random() % 0x100000;
    default: // a small alphabet, so that code points repeat
        return near + random() % 6;
    }
}

TEST(Punycode, AgreesWithLibidn)
{
    std::mt19937 random(3492);
    const char32_t nearby[] = {0x80, 0xE0, 0x430, 0x3040, 0xD7F0, 0xFFF8, 0x1F600, 0x10FFF9};
    for (int round = 0; round < 5000; ++round) {
        const char32_t near = nearby[random() % std::size(nearby)];
        // Between 0 and 24 code points, so the empty label is covered too.
        std::u32string points(random() % 25, U'\0');
        for (char32_t &c : points)
            c = RandomCodePoint(random, near);
        const QString label = FromCodePoints(points);

        const std::optional<std::string> reference = ReferenceEncode(points);
        // Every generated label holds only scalar values, so libidn is expected to encode each
        // one.
        ASSERT_TRUE(reference);
        const bool basicOnly = std::all_of(points.begin(), points.end(), [](char32_t c) { return c < 0x80; });
        const QString code = TPunyClass::Encode(label);
        // A label of basic code points only is expected back unchanged rather than as libidn's
        // text, as with sample S.
        ASSERT_EQ(code, basicOnly ? label : QString::fromStdString(*reference)) << Printable(label);
        if (!basicOnly) {
            ASSERT_EQ(TPunyClass::Decode(code), label) << *reference;
        }
    }

    // Random Punycode-like text, mostly invalid: both must fail or agree. libidn reads
    // punctuation and a leading lone "-" as digits and lets surrogates through, where
    // we fail.
    const char alphabet[] = "abkxzABKXZ0189--";
    // The alphabet lists "-" twice, so it is drawn twice as often; sizeof - 1 keeps the
    // terminating null out of the draw.
    for (int round = 0; round < 20000; ++round) {
        std::string code(random() % 16, ' ');
        for (char &c : code)
            c = alphabet[random() % (sizeof(alphabet) - 1)];
        const std::optional<std::u32string> reference = ReferenceDecode(code);
        // rfind finds the last "-"; position 0 means the only delimiter is the leading character,
        // which libidn reads as a digit while Decode fails.
        const bool leadingDelimiterOnly = code.rfind('-') == 0;
        // Decode must fail wherever libidn fails, where the only "-" leads, or where libidn's
        // result holds a surrogate or a value above U+10FFFF.
        const QString expected = reference && !leadingDelimiterOnly && AllScalarValues(*reference)
                                     ? FromCodePoints(*reference)
                                     : QString();
        ASSERT_EQ(TPunyClass::Decode(QString::fromStdString(code)), expected) << code;
    }
}

TEST(Punycode, DecodeSurvivesArbitraryText)
{
    std::mt19937 random(20030301);
    const char16_t digits[] = u"abcdefghijklmnopqrstuvwxyz0123456789ABCZ--";
    for (int round = 0; round < 50000; ++round) {
        // Between 0 and 39 units; round % 3 picks which generator fills them.
        QString code(random() % 40, QChar());
        for (QChar &c : code) {
            switch (round % 3) {
            case 0: // any code unit, lone surrogates included
                c = QChar(static_cast<char16_t>(random()));
                break;
            case 1: // any byte
                c = QChar(static_cast<char16_t>(random() % 0x100));
                break;
            default: // digits with a stray character now and then
                // About one character in 50 is a stray byte value in place of a digit.
                c = random() % 50 ? QChar(digits[random() % (std::size(digits) - 1)])
                                  : QChar(static_cast<char16_t>(random() % 0x100));
                break;
            }
        }
        // Only successful decodes are checked: valid UTF-16, no more code points than input units,
        // and a round trip.
        const QString label = TPunyClass::Decode(code);
        if (label.isEmpty())
            continue;
        ASSERT_TRUE(QStringView(label).isValidUtf16()) << Printable(code);
        ASSERT_LE(label.toUcs4().size(), code.size());
        const QString again = TPunyClass::Encode(label);
        // When Encode hands back the label itself, there is nothing to decode again.
        if (again != label) {
            ASSERT_EQ(TPunyClass::Decode(again), label) << Printable(code);
        }
    }
}

} // namespace
