#include "rtf/RtfCodePage.h"

#include <QByteArray>

#include <array>
#include <utility>

namespace {

// 0x80..0x9F; the five bytes Windows leaves unassigned keep their C1 control character.
constexpr std::array<char16_t, 32> Windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

TCodePageDecoder::TCodePageDecoder(QStringDecoder decoder)
    : m_decoder(std::move(decoder))
{
}

QString TCodePageDecoder::decode(QByteArrayView bytes)
{
    if (m_decoder)
        return m_decoder->decode(bytes);
    QString text(bytes.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<char16_t *>(text.data());
    for (const char c : bytes) {
        const auto byte = static_cast<uchar>(c);
        *out++ = byte >= 0x80 && byte <= 0x9F ? Windows1252High[byte - 0x80] : char16_t(byte);
    }
    return text;
}

TCodePageDecoder DecoderForCodePage(int codePage)
{
    constexpr auto stateless = QStringConverter::Flag::Stateless;
    QByteArray name;
    switch (codePage) {
    case 437: name = "IBM437"; break;
    case 850: name = "IBM850"; break;
    case 866: name = "IBM866"; break;
    case 874: name = "windows-874"; break;
    case 932: name = "Shift_JIS"; break;
    case 936: name = "GBK"; break;
    case 949: name = "windows-949"; break;
    case 950: name = "Big5"; break;
    case 1252: return TCodePageDecoder();
    case 10000: name = "macintosh"; break;
    case 20866: name = "KOI8-R"; break;
    case 28591: name = "ISO-8859-1"; break;
    case 65001: name = "UTF-8"; break;
    default:
        if (codePage >= 1250 && codePage <= 1258)
            name = "windows-" + QByteArray::number(codePage);
        break;
    }
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData(), stateless);
        if (decoder.isValid())
            return TCodePageDecoder(std::move(decoder));
    }
    return TCodePageDecoder();
}
