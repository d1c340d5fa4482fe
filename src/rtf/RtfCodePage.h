#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <optional>

// Decodes escaped bytes of one code page, without state, so that a byte sequence cut
// short by a control word never joins with the text after it.
class TCodePageDecoder
{
public:
    // Windows-1252, by a table of our own: it is the code page of nearly every RTF file,
    // and ICU's converter for it would cost every start a megabyte for the about text.
    TCodePageDecoder() = default;
    explicit TCodePageDecoder(QStringDecoder decoder);

    QString decode(QByteArrayView bytes);

private:
    std::optional<QStringDecoder> m_decoder;
};

// The decoder of a Windows code page number as RTF names it (\ansicpg1251, \mac, ...);
// Windows-1252 for a code page this system cannot decode.
TCodePageDecoder DecoderForCodePage(int codePage);
