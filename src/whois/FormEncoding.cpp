/*
 * Builds the body of a URL-encoded form post. Each key and value is converted to UTF-8 and
 * percent-encoded byte by byte, and the pairs are joined with "=" and "&".
 */
#include "whois/FormEncoding.h"

#include <QByteArray>

namespace {

bool NeedsEscape(unsigned char byte)
{
    if (byte <= 0x20 || byte >= 0x7F)
        return true;
    static constexpr char Reserved[] = "\"#%&+/:;<=>?@[\\]^_`{|}~";
    for (const char c : Reserved)
        if (c != '\0' && static_cast<unsigned char>(c) == byte)
            return true;
    return false;
}

} // namespace

QString PercentEncode(QByteArrayView bytes)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    QString text;
    text.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (NeedsEscape(byte)) {
            text += QLatin1Char('%');
            // The high nibble comes first, then the low one: a space (0x20) becomes %20, and UTF-8
            // é (C3 A9) becomes %C3%A9.
            text += QLatin1Char(Hex[byte >> 4]);
            text += QLatin1Char(Hex[byte & 0x0F]);
        } else {
            text += QLatin1Char(c);
        }
    }
    return text;
}

QString EncodeFormPairs(const THTTPData &pairs)
{
    QString text;
    for (const TKeyValue &pair : pairs) {
        text += PercentEncode(pair.Key.toUtf8());
        text += QLatin1Char('=');
        text += PercentEncode(pair.Value.toUtf8());
        text += QLatin1Char('&');
    }
    return text;
}
