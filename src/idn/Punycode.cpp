/*
 * Implements the Punycode form of one label. Encode turns a label with non-ASCII characters into
 * basic code points and digits, and Decode turns such a code back. Both work on code points, which
 * CodePoints builds from the UTF-16 text and FromCodePoints turns back, and both use Threshold and
 * Adapt to place the digits. Encode returns its input unchanged on any failure. Decode returns an
 * empty string for a malformed code, and the code itself if an exception is caught.
 */
#include "idn/Punycode.h"

#include <optional>
#include <string>

namespace {

// RFC 3492 section 5. 64-bit arithmetic, so a value can pass MaxInt once and be
// caught by the test that follows instead of wrapping.
constexpr qint64 Base = 36;
constexpr qint64 TMin = 1;
constexpr qint64 TMax = 26;
constexpr qint64 Skew = 38;
constexpr qint64 Damp = 700;
constexpr qint64 InitialBias = 72;
constexpr qint64 InitialN = 0x80;
// The largest value a 32-bit signed integer holds; every overflow test compares with it.
constexpr qint64 MaxInt = 2147483647;
constexpr char16_t Delimiter = u'-';

// The largest Unicode code point; Encode starts its search for the next code point at one above
// it.
constexpr char32_t LastCodePoint = 0x10FFFF;

bool IsBasic(qint64 codePoint)
{
    return codePoint < InitialN;
}

bool IsScalarValue(qint64 codePoint)
{
    return codePoint <= LastCodePoint && (codePoint < 0xD800 || codePoint > 0xDFFF);
}

qint64 Threshold(qint64 k, qint64 bias)
{
    // Clamps k - bias to the range 1 to 26; with the initial bias 72, k = 36 gives 1.
    if (k <= bias + TMin)
        return TMin;
    if (k >= bias + TMax)
        return TMax;
    return k - bias;
}

qint64 Adapt(qint64 delta, qint64 numPoints, bool firstTime)
{
    // The first adaptation divides by 700, and later ones by 2.
    delta = firstTime ? delta / Damp : delta / 2;
    delta += delta / numPoints;
    qint64 k = 0;
    // While delta is above 35 * 26 / 2 = 455, it is divided by 35 and k moves up by 36.
    while (delta > ((Base - TMin) * TMax) / 2) {
        delta /= Base - TMin;
        k += Base;
    }
    return k + (Base - TMin + 1) * delta / (delta + Skew);
}

QChar DigitChar(qint64 digit)
{
    // Digits 0 to 25 map to a to z, and 26 to 35 map to 0 to 9; Encode only passes digits below
    // 36.
    return QChar(static_cast<char16_t>(digit < 26 ? u'a' + digit : u'0' + (digit - 26)));
}

// -1 for anything that is no digit.
qint64 DigitValue(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return c - u'a';
    // Upper-case digits are read the same as lower-case ones.
    if (c >= u'A' && c <= u'Z')
        return c - u'A';
    if (c >= u'0' && c <= u'9')
        return c - u'0' + 26;
    return -1;
}

// Nothing when the text holds a lone surrogate.
std::optional<std::u32string> CodePoints(const QString &text)
{
    std::u32string points;
    points.reserve(static_cast<std::size_t>(text.size()));
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (!c.isSurrogate()) {
            points.push_back(c.unicode());
        } else if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            points.push_back(QChar::surrogateToUcs4(c, text.at(at + 1)));
            ++at;
        } else {
            return std::nullopt;
        }
    }
    return points;
}

// QString::fromUcs4 would drop a leading U+FEFF as a byte-order mark; in a label it
// is a character like any other.
QString FromCodePoints(const std::u32string &points)
{
    QString text;
    text.reserve(static_cast<qsizetype>(points.size()));
    for (const char32_t c : points) {
        if (QChar::requiresSurrogates(c)) {
            text.append(QChar(QChar::highSurrogate(c)));
            text.append(QChar(QChar::lowSurrogate(c)));
        } else {
            text.append(QChar(static_cast<char16_t>(c)));
        }
    }
    return text;
}

} // namespace

QString TPunyClass::Encode(const QString &label)
{
    try {
        const std::optional<std::u32string> points = CodePoints(label);
        // A label with a lone surrogate is returned as it is.
        if (!points)
            return label;

        QString output;
        for (const char32_t c : *points) {
            if (IsBasic(c))
                output.append(QChar(static_cast<char16_t>(c)));
        }
        const qint64 basicCount = output.size();
        const qint64 total = static_cast<qint64>(points->size());
        // With no non-ASCII code point there is nothing to encode, so the label comes back
        // unchanged.
        if (basicCount == total)
            return label;
        // The delimiter is written only after at least one basic code point.
        if (basicCount > 0)
            output.append(Delimiter);

        qint64 n = InitialN;
        qint64 delta = 0;
        qint64 bias = InitialBias;
        qint64 handled = basicCount;
        while (handled < total) {
            // Finds m, the smallest code point not yet handled; CodePoints yields none above
            // 0x10FFFF, so one is always found.
            qint64 m = LastCodePoint + 1;
            for (const char32_t c : *points) {
                if (c >= n && c < m)
                    m = c;
            }
            // Moving from n to m costs (m - n) * (handled + 1) steps of delta; past MaxInt, the
            // label is returned unchanged.
            delta += (m - n) * (handled + 1);
            if (delta > MaxInt)
                return label;
            n = m;
            for (const char32_t c : *points) {
                // Each smaller code point passed moves delta on by one.
                if (c < n && ++delta > MaxInt)
                    return label;
                if (c != n)
                    continue;
                qint64 q = delta;
                // Writes delta as a variable-length number: each digit at or above the threshold t
                // means more digits follow, and the last digit is below t.
                for (qint64 k = Base;; k += Base) {
                    const qint64 t = Threshold(k, bias);
                    if (q < t)
                        break;
                    output.append(DigitChar(t + (q - t) % (Base - t)));
                    q = (q - t) / (Base - t);
                }
                output.append(DigitChar(q));
                // The first adaptation after the basic code points uses the larger damping.
                bias = Adapt(delta, handled + 1, handled == basicCount);
                delta = 0;
                ++handled;
            }
            ++delta;
            ++n;
        }
        return output;
    } catch (...) {
        return label;
    }
}

QString TPunyClass::Decode(const QString &code)
{
    try {
        std::u32string output;
        qsizetype in = 0;
        // Only the last delimiter splits the basic part from the digits, because the basic part
        // may itself contain the delimiter.
        const qsizetype delimiterAt = code.lastIndexOf(Delimiter);
        // A delimiter at index 0 splits nothing. Reading then starts at it and fails, because '-'
        // is no digit.
        if (delimiterAt > 0) {
            for (qsizetype at = 0; at < delimiterAt; ++at) {
                const char16_t c = code.at(at).unicode();
                // A non-ASCII character before the delimiter makes the code invalid.
                if (!IsBasic(c))
                    return {};
                output.push_back(c);
            }
            in = delimiterAt + 1;
        }

        qint64 n = InitialN;
        qint64 i = 0;
        qint64 bias = InitialBias;
        while (in < code.size()) {
            const qint64 oldI = i;
            qint64 w = 1;
            // Reads one variable-length number into i, with the weight w growing by 36 - t per
            // digit, until a digit below the threshold ends it; running out of input inside a
            // number is invalid.
            for (qint64 k = Base;; k += Base) {
                if (in >= code.size())
                    return {};
                const qint64 digit = DigitValue(code.at(in++).unicode());
                if (digit < 0)
                    return {};
                i += digit * w;
                if (i > MaxInt)
                    return {};
                const qint64 t = Threshold(k, bias);
                if (digit < t)
                    break;
                w *= Base - t;
                if (w > MaxInt)
                    return {};
            }
            // length counts the output together with the code point about to be inserted.
            const qint64 length = static_cast<qint64>(output.size()) + 1;
            bias = Adapt(i - oldI, length, oldI == 0);
            // i / length is how many times the insert position wrapped, which raises the code
            // point; i % length below is the position.
            n += i / length;
            // The scalar value test also stands for the RFC's n > maxint test.
            if (IsBasic(n) || !IsScalarValue(n))
                return {};
            i %= length;
            output.insert(output.begin() + static_cast<std::ptrdiff_t>(i), static_cast<char32_t>(n));
            // The next insertion goes after the one just made.
            ++i;
        }
        return FromCodePoints(output);
    } catch (...) {
        // Any exception gives the code back as it was.
        return code;
    }
}
