/*
 * Converts stored text to a bool or an integer and back, and throws EConvertError quoting the
 * untrimmed text when it does not parse. A bool accepts "true" or "false" in any letter case, or a
 * plain decimal number where zero means false. Integers go through Qt's base-10 parse after
 * trimming.
 */
#include "store/ValueConversion.h"

#include <optional>

namespace {

[[noreturn]] void ThrowNotValid(const QString &text, const char *kind)
{
    throw EConvertError(QStringLiteral("'%1' is not a valid %2 value")
                            .arg(text, QString::fromLatin1(kind))
                            .toStdString());
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// A decimal number (sign, digits, fraction, exponent) and whether it is other than
// zero. Written out because QString::toDouble also takes "nan" and "inf".
std::optional<bool> DecimalIsNonZero(QStringView text)
{
    qsizetype at = 0;
    const auto skipDigits = [&](bool &nonZero) {
        const qsizetype start = at;
        for (; at < text.size() && IsDigit(text[at]); ++at)
            nonZero = nonZero || text[at] != u'0';
        return at - start;
    };
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
        ++at;
    bool nonZero = false;
    // For example, "-0.000e5" gives false, "0.5" gives true, and "." or "1e" give nullopt.
    qsizetype digits = skipDigits(nonZero);
    if (at < text.size() && text[at] == u'.') {
        ++at;
        digits += skipDigits(nonZero);
    }
    // A lone sign or point is not a number.
    if (digits == 0)
        return std::nullopt;
    if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
        ++at;
        if (at < text.size() && (text[at] == u'+' || text[at] == u'-'))
            ++at;
        // Exponent digits do not affect the result: "0e9" is zero, and "1e-400" is non-zero even
        // though it would underflow as a double.
        bool ignored = false;
        if (skipDigits(ignored) == 0)
            return std::nullopt;
    }
    if (at != text.size())
        return std::nullopt;
    return nonZero;
}

} // namespace

bool TextToBool(const QString &text)
{
    const QString trimmed = text.trimmed();
    // The words are compared after trimming, so " TRUE " is true.
    if (trimmed.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (trimmed.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    const std::optional<bool> nonZero = DecimalIsNonZero(trimmed);
    if (!nonZero)
        ThrowNotValid(text, "boolean");
    return *nonZero;
}

qint32 TextToInt32(const QString &text)
{
    bool ok = false;
    // Qt reports an out-of-range number as a failure, so an overflow throws rather than wrapping.
    const qint32 value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        ThrowNotValid(text, "integer");
    return value;
}

qint64 TextToInt64(const QString &text)
{
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok, 10);
    if (!ok)
        ThrowNotValid(text, "integer");
    return value;
}

QString BoolToText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
