#include "whois/TextDecoding.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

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

// The line that starts at `from` ends at the index returned.
qsizetype LineEnd(const uchar *data, qsizetype size, qsizetype from)
{
    for (qsizetype i = from; i < size; ++i) {
        if (data[i] == '\n')
            return i + 1;
        if (data[i] == '\r')
            return i + 1 < size && data[i + 1] == '\n' ? i + 2 : i + 1;
    }
    return size;
}

char16_t Windows1252Char(uchar byte)
{
    return byte >= 0x80 && byte <= 0x9F ? Windows1252High[byte - 0x80] : char16_t(byte);
}

// One line into out, which has room for as many units as the line has bytes; returns
// the units written. Decoding and validating are one pass: the line is read as UTF-8
// and read again as Windows-1252 only when a sequence turns out to be invalid.
qsizetype DecodeLine(const uchar *line, qsizetype length, char16_t *out)
{
    char16_t *next = out;
    qsizetype i = 0;
    while (i < length) {
        const uchar lead = line[i];
        if (lead < 0x80) {
            *next++ = lead;
            ++i;
            continue;
        }
        const int size = SequenceLength(lead);
        bool valid = size > 0 && i + size <= length && SecondByteFits(lead, line[i + 1]);
        for (int k = 2; valid && k < size; ++k)
            valid = IsContinuation(line[i + k]);
        if (!valid) {
            for (qsizetype k = 0; k < length; ++k)
                out[k] = Windows1252Char(line[k]);
            return length;
        }
        char32_t code = lead & (0x7F >> size);
        for (int k = 1; k < size; ++k)
            code = (code << 6) | (line[i + k] & 0x3F);
        if (code >= 0x10000) {
            *next++ = QChar::highSurrogate(code);
            *next++ = QChar::lowSurrogate(code);
        } else {
            *next++ = char16_t(code);
        }
        i += size;
    }
    return next - out;
}

QString DecodeRange(const uchar *data, qsizetype size, qsizetype from, qsizetype to)
{
    QString text(to - from, Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    qsizetype written = 0;
    for (qsizetype start = from; start < to;) {
        const qsizetype end = std::min(LineEnd(data, size, start), to);
        written += DecodeLine(data + start, end - start, out + written);
        start = end;
    }
    text.truncate(written);
    return text;
}

const uchar *Bytes(QByteArrayView bytes)
{
    return reinterpret_cast<const uchar *>(bytes.data());
}

// The index of the first byte at or after `from` that is not ASCII, or size; 32 bytes
// at a time, since answers are mostly ASCII.
qsizetype SkipAscii(const uchar *data, qsizetype size, qsizetype from)
{
    constexpr std::uint64_t HighBits = 0x8080808080808080u;
    while (from + 32 <= size) {
        std::uint64_t words[4];
        std::memcpy(words, data + from, sizeof words);
        if ((words[0] | words[1] | words[2] | words[3]) & HighBits)
            break;
        from += 32;
    }
    while (from + 8 <= size) {
        std::uint64_t word = 0;
        std::memcpy(&word, data + from, sizeof word);
        if (word & HighBits)
            break;
        from += 8;
    }
    while (from < size && data[from] < 0x80)
        ++from;
    return from;
}

} // namespace

QString DecodeWireText(QByteArrayView bytes)
{
    // Nearly every answer is valid UTF-8 throughout, and then every line of it is:
    // Qt's decoder takes it whole, many times faster than line by line.
    if (IsValidUtf8(bytes))
        return QStringDecoder(QStringConverter::Utf8,
                              QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom)
            .decode(bytes);
    return DecodeRange(Bytes(bytes), bytes.size(), 0, bytes.size());
}

void ForEachLinePiece(QByteArrayView bytes, qsizetype pieceBytes, const std::function<bool(QByteArrayView)> &take)
{
    const uchar *data = Bytes(bytes);
    const qsizetype size = bytes.size();
    for (qsizetype start = 0; start < size;) {
        qsizetype end = start + std::max<qsizetype>(pieceBytes, 1);
        end = end >= size ? size : LineEnd(data, size, end - 1);
        if (!take(bytes.sliced(start, end - start)))
            return;
        start = end;
    }
}

bool IsValidUtf8(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        i = SkipAscii(Bytes(bytes), size, i);
        if (i == size)
            break;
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
    auto *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        out[i] = Windows1252Char(static_cast<uchar>(bytes[i]));
    return text;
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
