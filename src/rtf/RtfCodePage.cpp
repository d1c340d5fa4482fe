/*
 * Maps RTF code page numbers to stateless Qt decoders; a TCodePageDecoder holding no Qt decoder
 * decodes Windows-1252 by its built-in table, which is also the fallback for every number that
 * cannot be decoded.
 */
#include "rtf/RtfCodePage.h"

#include "whois/TextDecoding.h"

#include <QByteArray>

#include <utility>

TCodePageDecoder::TCodePageDecoder(QStringDecoder decoder)
    : m_decoder(std::move(decoder))
{
}

QString TCodePageDecoder::decode(QByteArrayView bytes)
{
    if (m_decoder)
        return m_decoder->decode(bytes);
    return DecodeWindows1252(bytes);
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
        // The other Windows code pages are named by number, so 1251 becomes "windows-1251"; 1252
        // is caught above and never gets here.
        if (codePage >= 1250 && codePage <= 1258)
            name = "windows-" + QByteArray::number(codePage);
        break;
    }
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData(), stateless);
        // A name this system's Qt cannot convert leaves the decoder invalid, and the result falls
        // back to Windows-1252 instead.
        if (decoder.isValid())
            return TCodePageDecoder(std::move(decoder));
    }
    return TCodePageDecoder();
}
