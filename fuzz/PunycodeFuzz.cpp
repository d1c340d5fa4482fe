// Punycode and the label-by-label conversion of names, checked against GNU libidn's
// coder (written from RFC 3492 by others) and against their own round trip.
#include "FuzzCheck.h"
#include "idn/ConvertDomain.h"
#include "idn/Punycode.h"
#include "idn/PunycodeReference.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Nothing when the text holds a lone surrogate.
std::optional<std::u32string> CodePoints(const QString &text)
{
    std::u32string points;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!c.isSurrogate()) {
            points += c.unicode();
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            points += QChar::surrogateToUcs4(c, text[i + 1]);
            ++i;
        } else {
            return std::nullopt;
        }
    }
    return points;
}

bool AllBasic(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

void CheckEncode(const QString &label)
{
    const QString code = TPunyClass::Encode(label);
    const std::optional<std::u32string> points = CodePoints(label);
    if (!points || AllBasic(label)) {
        FUZZ_CHECK(code == label);
        return;
    }
    const std::optional<std::string> reference = ReferenceEncode(*points);
    if (code == label) {
        // Only a delta past 2^31 - 1 leaves a label as it is, which takes some 2,000
        // code points; libidn counts on to 2^32 - 1, so it is no guide here.
        FUZZ_CHECK(points->size() > 1000);
        return;
    }
    FUZZ_CHECK(AllBasic(code));
    FUZZ_CHECK(reference && QString::fromLatin1(*reference) == code);
    FUZZ_CHECK(TPunyClass::Decode(code) == label);
}

void CheckDecode(const QString &code)
{
    const QString label = TPunyClass::Decode(code);
    if (label.isEmpty())
        return;
    FUZZ_CHECK(CodePoints(label).has_value());
    // What decodes was plain ASCII, and libidn reads it the same way.
    FUZZ_CHECK(AllBasic(code));
    const std::optional<std::u32string> reference = ReferenceDecode(code.toStdString());
    FUZZ_CHECK(reference && reference == CodePoints(label));
    // Encoding what came out gives a code that decodes to it again.
    const QString again = TPunyClass::Encode(label);
    if (!AllBasic(label))
        FUZZ_CHECK(TPunyClass::Decode(again) == label);
}

void CheckConvertDomain(const QString &name)
{
    QString expected = name;
    if (expected.endsWith(u'.'))
        expected.chop(1);
    const QString encoded = ConvertDomain(name, cmEncode);
    const QString both = ConvertDomain(name, cmBoth);
    ConvertDomain(name, cmDecode);
    bool prefixed = false;
    for (const QString &label : name.split(u'.'))
        prefixed = prefixed || label.startsWith(QLatin1String("xn--"));
    if (prefixed)
        return;
    // Without "xn--" labels going in, decoding what encoding gave is the name again,
    // but for one more final dot dropped by the second conversion.
    FUZZ_CHECK(both == encoded);
    QString again = encoded;
    if (again.endsWith(u'.')) {
        again.chop(1);
        expected.chop(1);
    }
    FUZZ_CHECK(ConvertDomain(encoded, cmDecode) == expected);
    FUZZ_CHECK(ConvertDomain(encoded, cmEncode) == again);
}

} // namespace

// The first byte picks what the rest is: a label, a code or a name, as UTF-16 code
// units (lone surrogates included) or, for readable seeds, as UTF-8.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::uint8_t mode = data[0];
    const char *rest = reinterpret_cast<const char *>(data + 1);
    const qsizetype restSize = qsizetype(size - 1);
    QString text;
    if (mode & 0x80) {
        text = QString(restSize / 2, Qt::Uninitialized);
        std::memcpy(text.data(), rest, std::size_t(text.size()) * 2);
    } else {
        text = QString::fromUtf8(rest, restSize);
    }
    switch (mode % 3) {
    case 0: CheckEncode(text); break;
    case 1: CheckDecode(text); break;
    default: CheckConvertDomain(text); break;
    }
    return 0;
}
