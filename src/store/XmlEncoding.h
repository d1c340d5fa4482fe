#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// The encodings a document file may be in. A file is written in the encoding it was
// read in, so each is one we can both read and write without loss.
enum class XmlCharset { Utf8, Utf16, Latin1, Ascii, Windows1250, Windows1251, Windows1252 };

// The 8-bit ones: only a declaration tells them apart, and many characters need a
// character reference in them.
inline bool IsSingleByte(XmlCharset charset)
{
    return charset != XmlCharset::Utf8 && charset != XmlCharset::Utf16;
}

struct XmlEncoding
{
    XmlCharset Charset = XmlCharset::Utf8;
    bool BigEndian = false;     // UTF-16 only
    bool ByteOrderMark = false; // as the file had it
    friend bool operator==(const XmlEncoding &, const XmlEncoding &) = default;
};

// Nothing for a name we do not handle. Letter case does not count.
std::optional<XmlEncoding> EncodingForName(QStringView name);
// The name a declaration gives for the encoding.
QString EncodingName(const XmlEncoding &encoding);
// False where a character reference has to stand for the code point.
bool CanEncode(const XmlEncoding &encoding, char32_t codePoint);

struct DecodedXml
{
    QString Text;
    XmlEncoding Encoding;
};

// The text of a file, decoded as its byte-order mark and declaration say. Nothing
// when the encoding is not one we handle, the two contradict each other or the
// declaration is malformed. Bytes that are invalid in the encoding read as U+FFFD.
std::optional<DecodedXml> DecodeXmlFile(const QByteArray &bytes);
// The encoding that the declaration of already decoded text names: UTF-8 without one.
std::optional<XmlEncoding> EncodingOfText(QStringView text);
// Nothing when the text holds a character the encoding cannot hold.
std::optional<QByteArray> EncodeXmlText(QStringView text, const XmlEncoding &encoding);
