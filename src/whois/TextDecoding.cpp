#include "whois/TextDecoding.h"

#include <array>

namespace {

// 0x80..0x9F; the five unassigned bytes keep their C1 control character, as Windows does.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Length of the sequence a lead byte starts; 0 for a byte that cannot start one.
int SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The range the second byte must fall in; it excludes overlong forms, surrogates and
// code points above U+10FFFF.
bool SecondByteFits(unsigned char lead, unsigned char second)
{
    switch (lead) {
    case 0xE0: return second >= 0xA0 && second <= 0xBF;
    case 0xED: return second >= 0x80 && second <= 0x9F;
    case 0xF0: return second >= 0x90 && second <= 0xBF;
    case 0xF4: return second >= 0x80 && second <= 0x8F;
    default: return second >= 0x80 && second <= 0xBF;
    }
}

bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

} // namespace

bool IsValidUtf8(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = SequenceLength(lead);
        if (length == 0 || i + length > size)
            return false;
        if (length > 1) {
            if (!SecondByteFits(lead, static_cast<unsigned char>(bytes[i + 1])))
                return false;
            for (int k = 2; k < length; ++k)
                if (!IsContinuation(static_cast<unsigned char>(bytes[i + k])))
                    return false;
        }
        i += length;
    }
    return true;
}

QString DecodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        out[i] = (byte >= 0x80 && byte <= 0x9F) ? QChar(Windows1252High[byte - 0x80]) : QLatin1Char(char(byte));
    }
    return text;
}

QString DecodeWireText(QByteArrayView bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    return DecodeWindows1252(bytes);
}

qsizetype Utf8SafeCut(QByteArrayView bytes, qsizetype limit)
{
    if (limit >= bytes.size())
        return bytes.size();
    if (limit <= 0)
        return 0;
    // A sequence is split when its lead byte sits within the last three bytes kept and
    // it needs more bytes than remain before the cut.
    for (qsizetype back = 1; back <= 3 && back <= limit; ++back) {
        const auto byte = static_cast<unsigned char>(bytes[limit - back]);
        if (IsContinuation(byte))
            continue;
        const int length = SequenceLength(byte);
        return length > back ? limit - back : limit;
    }
    return limit;
}
