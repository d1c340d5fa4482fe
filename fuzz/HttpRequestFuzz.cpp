// Any bytes as an address to request, and as form fields: the address taken apart
// is taken apart the same way again once put back together; the form encoding
// escapes what it must and decodes back to the fields' UTF-8.
#include "FuzzCheck.h"
#include "whois/FormEncoding.h"
#include "whois/HttpAddress.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void CheckAddress(std::string_view address)
{
    // Addresses the splitter rejects carry no property.
    const THttpAddress split = SplitHttpAddress(address);
    if (!split.Valid)
        return;
    FUZZ_CHECK(!split.Host.empty());
    FUZZ_CHECK(split.Port >= 1 && split.Port <= 65535);
    FUZZ_CHECK(split.Target.starts_with('/'));
    // The port appears in the host header exactly when it is not 80. Port 8080 gives a header
    // ending ":8080"; port 80 gives none.
    FUZZ_CHECK(split.HostHeader.ends_with(":" + std::to_string(split.Port)) == (split.Port != 80));
    // Putting the parts back together and splitting again must reproduce every field.
    const THttpAddress again = SplitHttpAddress("http://" + split.HostHeader + split.Target);
    FUZZ_CHECK(again.Valid && again.Host == split.Host && again.Port == split.Port
               && again.HostHeader == split.HostHeader && again.Target == split.Target);
}

bool Unreserved(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("!$'()*,-.", c);
}

void CheckPercentEncoding(const QByteArray &bytes)
{
    const QString encoded = PercentEncode(bytes);
    // Any character outside Latin-1 would turn into '?', which Unreserved rejects.
    const QByteArray latin = encoded.toLatin1();
    for (qsizetype i = 0; i < latin.size(); ++i) {
        if (latin[i] == '%') {
            // A '%' needs two hex digits after it. The two are skipped together.
            FUZZ_CHECK(i + 2 < latin.size() && std::isxdigit(static_cast<unsigned char>(latin[i + 1]))
                       && std::isxdigit(static_cast<unsigned char>(latin[i + 2])));
            i += 2;
        } else {
            FUZZ_CHECK(latin[i] != '\0' && Unreserved(latin[i]));
        }
    }
    // The escaping must lose nothing: decoding gives back the original bytes.
    FUZZ_CHECK(QByteArray::fromPercentEncoding(latin) == bytes);
}

void CheckForm(const QString &text)
{
    // Fields separated by U+0001, key and value by U+0002.
    THTTPData pairs;
    for (const QString &field : text.split(QChar(1))) {
        const qsizetype split = field.indexOf(QChar(2));
        // A field without U+0002 becomes a key with an empty value. For example, "a\2b\1c" gives
        // (a, b) and (c, "").
        pairs.append({field.left(split < 0 ? field.size() : split), split < 0 ? QString() : field.mid(split + 1)});
    }
    const QString form = EncodeFormPairs(pairs);
    const QStringList parts = form.split(u'&');
    // Every pair is followed by '&', so n pairs split into n + 1 parts, the last one empty.
    FUZZ_CHECK(parts.size() == pairs.size() + 1 && parts.last().isEmpty());
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const QStringList keyValue = parts[i].split(u'=');
        // A '=' inside a key or value must be escaped, or the split yields more than two pieces.
        FUZZ_CHECK(keyValue.size() == 2);
        FUZZ_CHECK(QByteArray::fromPercentEncoding(keyValue[0].toLatin1()) == pairs[i].Key.toUtf8());
        FUZZ_CHECK(QByteArray::fromPercentEncoding(keyValue[1].toLatin1()) == pairs[i].Value.toUtf8());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    CheckAddress(text);
    // With the scheme prefixed, inputs that lack one still reach the checks for valid addresses.
    CheckAddress("http://" + std::string(text));
    const QByteArray bytes(text.data(), qsizetype(text.size()));
    CheckPercentEncoding(bytes);
    // fromUtf8 replaces bad sequences, so the form check compares against the text's UTF-8, not
    // the raw bytes.
    CheckForm(QString::fromUtf8(bytes));
    return 0;
}
