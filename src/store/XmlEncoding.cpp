/*
 * Converts document files between bytes and text in the few encodings the store supports, and
 * answers which characters an encoding can hold. DecodeXmlFile reads a byte-order mark, or the
 * two-byte shape of "<?", then checks the XML declaration against it. It hands the body to
 * DecodeUtf16, Qt's UTF-8 decoder or a 256-entry table. EncodeXmlText runs the same tables the
 * other way, so a file read and written again keeps the same byte mapping. The 8-bit tables are
 * built lazily, one per charset, and are shared by decoding, encoding and CanEncode. Names are
 * matched case-insensitively against one list, which also fixes the byte order and mark a name
 * implies.
 */
#include "store/XmlEncoding.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <array>

namespace {

// Any covers the plain UTF-16 name, whose byte order comes from a mark, and every name that is not
// UTF-16.
enum class ByteOrder { Any, Little, Big };

// One entry of the name list; several names may share a charset, and only the two UTF-16 names
// that fix a byte order set Order.
struct NamedEncoding
{
    QLatin1StringView Name;
    XmlCharset Charset;
    ByteOrder Order = ByteOrder::Any;
};

// The IANA names and aliases of what we handle.
constexpr NamedEncoding Names[] = {
    {QLatin1StringView("UTF-8"), XmlCharset::Utf8},
    {QLatin1StringView("UTF-16"), XmlCharset::Utf16},
    {QLatin1StringView("UTF-16LE"), XmlCharset::Utf16, ByteOrder::Little},
    {QLatin1StringView("UTF-16BE"), XmlCharset::Utf16, ByteOrder::Big},
    {QLatin1StringView("ISO-8859-1"), XmlCharset::Latin1},
    {QLatin1StringView("ISO_8859-1"), XmlCharset::Latin1},
    {QLatin1StringView("latin1"), XmlCharset::Latin1},
    {QLatin1StringView("l1"), XmlCharset::Latin1},
    {QLatin1StringView("ISO-IR-100"), XmlCharset::Latin1},
    {QLatin1StringView("IBM819"), XmlCharset::Latin1},
    {QLatin1StringView("CP819"), XmlCharset::Latin1},
    {QLatin1StringView("csISOLatin1"), XmlCharset::Latin1},
    {QLatin1StringView("US-ASCII"), XmlCharset::Ascii},
    {QLatin1StringView("ASCII"), XmlCharset::Ascii},
    {QLatin1StringView("windows-1250"), XmlCharset::Windows1250},
    {QLatin1StringView("windows-1251"), XmlCharset::Windows1251},
    {QLatin1StringView("windows-1252"), XmlCharset::Windows1252},
};

// Linear case-insensitive search where the first match wins; the pointer refers into the static
// list and stays valid for the run, and null comes back when no entry matches.
const NamedEncoding *FindEncoding(QStringView name)
{
    for (const NamedEncoding &named : Names)
        if (name.compare(named.Name, Qt::CaseInsensitive) == 0)
            return &named;
    return nullptr;
}

// One of the 8-bit encodings, both ways. Built from Qt's converters once, so that
// reading and writing agree byte for byte and we always know which characters need
// a character reference.
struct SingleByteTable
{
    // False only when Qt has no converter for a Windows code page; callers then treat that charset
    // as unhandled.
    bool Valid = false;
    // Indexed by byte value; a byte with no mapping holds U+FFFD, so decoding through the table
    // never fails.
    std::array<char16_t, 256> ToUnicode{};
    // Reverse of ToUnicode without the U+FFFD entries; if two bytes decode to the same unit, the
    // later byte wins because insert replaces.
    QHash<char16_t, char> FromUnicode;
};

// Latin1 maps each byte to the same code point, ASCII does so below 0x80 only, and the Windows
// pages ask Qt's converter one byte at a time.
SingleByteTable BuildTable(XmlCharset charset)
{
    SingleByteTable table;
    const char *converterName = nullptr;
    switch (charset) {
    case XmlCharset::Windows1250: converterName = "windows-1250"; break;
    case XmlCharset::Windows1251: converterName = "windows-1251"; break;
    case XmlCharset::Windows1252: converterName = "windows-1252"; break;
    default: break;
    }
    QStringDecoder decoder;
    if (converterName) {
        // Stateless, so each one-byte decode stands alone and nothing carries over from one byte
        // to the next.
        decoder = QStringDecoder(converterName, QStringConverter::Flag::Stateless);
        // The table stays invalid, which EncodingForName and both codecs report as nothing.
        if (!decoder.isValid())
            return table;
    }
    for (int byte = 0; byte < 256; ++byte) {
        // Stays U+FFFD for ASCII bytes from 0x80 up and for bytes a code page leaves undefined.
        char16_t unit = QChar::ReplacementCharacter;
        if (charset == XmlCharset::Latin1 || (charset == XmlCharset::Ascii && byte < 0x80)) {
            unit = char16_t(byte);
        } else if (converterName) {
            const char bytes[1] = {char(byte)};
            const QString decoded = decoder.decode(QByteArrayView(bytes, 1));
            // A byte that decodes to anything but exactly one UTF-16 unit counts as unmapped.
            if (decoded.size() == 1)
                unit = decoded.at(0).unicode();
        }
        table.ToUnicode[std::size_t(byte)] = unit;
        // U+FFFD gets no reverse entry, so CanEncode says false for it and EncodeXmlText refuses
        // text holding it in an 8-bit charset.
        if (unit != QChar::ReplacementCharacter)
            table.FromUnicode.insert(unit, char(byte));
    }
    table.Valid = true;
    return table;
}

// Built on first use: the Windows tables cost a round through ICU.
const SingleByteTable &TableFor(XmlCharset charset)
{
    // One function-local static per charset, so each table is built once, with initialisation
    // serialised by the language, and the returned reference stays valid for the run.
    switch (charset) {
    case XmlCharset::Ascii: {
        static const SingleByteTable table = BuildTable(charset);
        return table;
    }
    case XmlCharset::Windows1250: {
        static const SingleByteTable table = BuildTable(charset);
        return table;
    }
    case XmlCharset::Windows1251: {
        static const SingleByteTable table = BuildTable(charset);
        return table;
    }
    case XmlCharset::Windows1252: {
        static const SingleByteTable table = BuildTable(charset);
        return table;
    }
    // Latin1 lands here; UTF-8 and UTF-16 callers branch off before asking for a table.
    default: {
        static const SingleByteTable table = BuildTable(XmlCharset::Latin1);
        return table;
    }
    }
}

// Unpaired surrogates and an odd last byte read as U+FFFD, as broken UTF-8 does.
QString DecodeUtf16(QByteArrayView bytes, bool bigEndian)
{
    QString text;
    text.reserve(bytes.size() / 2 + 1);
    // Joins two bytes into one unit in the given order; for little-endian the second byte is the
    // high one.
    const auto unitAt = [&](qsizetype at) {
        const auto first = uchar(bytes[at]);
        const auto second = uchar(bytes[at + 1]);
        return char16_t(bigEndian ? (first << 8 | second) : (second << 8 | first));
    };
    // Rounds the length down to even, e.g. 7 bytes give end 6, leaving the odd last byte to the
    // check after the loop.
    const qsizetype end = bytes.size() & ~qsizetype(1);
    for (qsizetype at = 0; at < end; at += 2) {
        const char16_t unit = unitAt(at);
        // A high surrogate pairs only with a low one lying wholly inside the even part; both units
        // are copied and the loop skips the second.
        if (QChar::isHighSurrogate(unit) && at + 2 < end && QChar::isLowSurrogate(unitAt(at + 2))) {
            text.append(QChar(unit));
            text.append(QChar(unitAt(at + 2)));
            at += 2;
        } else if (QChar::isSurrogate(unit)) {
            text.append(QChar::ReplacementCharacter);
        } else {
            text.append(QChar(unit));
        }
    }
    if (end != bytes.size())
        text.append(QChar::ReplacementCharacter);
    return text;
}

// Decodes the bytes that follow any byte-order mark; nothing comes back only when an 8-bit table
// could not be built.
std::optional<QString> DecodeBody(QByteArrayView bytes, const XmlEncoding &encoding)
{
    switch (encoding.Charset) {
    case XmlCharset::Utf8: {
        // A U+FEFF right after the byte-order mark is text, not a second mark.
        QStringDecoder decoder(QStringConverter::Utf8,
                               QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        return QString(decoder.decode(bytes));
    }
    case XmlCharset::Utf16:
        return DecodeUtf16(bytes, encoding.BigEndian);
    default:
        break;
    }
    // Every other charset goes byte by byte through its table, so the text has exactly as many
    // units as there are bytes.
    const SingleByteTable &table = TableFor(encoding.Charset);
    if (!table.Valid)
        return std::nullopt;
    // Left uninitialised because the loop writes every unit.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char byte : bytes)
        *out++ = QChar(table.ToUnicode[uchar(byte)]);
    return text;
}

// Present is false both when there is no declaration and when the text opens with another
// processing instruction whose target starts with "xml".
struct Declaration
{
    bool Present = false;
    QString EncodingName; // empty when the declaration names none
};

// Nothing when the text starts with an XML declaration that breaks its grammar.
std::optional<Declaration> ReadDeclaration(QStringView text)
{
    const QLatin1StringView opening("<?xml");
    // Text that does not start with "<?xml", or is exactly that, counts as having no declaration
    // rather than a broken one.
    if (!text.startsWith(opening) || text.size() == opening.size())
        return Declaration{};
    const QChar next = text.at(opening.size());
    if (next != u' ' && next != u'\t' && next != u'\r' && next != u'\n' && next != u'?')
        return Declaration{}; // a processing instruction such as <?xml-stylesheet ...?>

    // Anchored at the start: version 1.x, then optional encoding and standalone in that fixed
    // order, ending at "?>"; anything after "?>" is not examined.
    static const QRegularExpression grammar(QStringLiteral(
        R"re(^<\?xml[ \t\r\n]+version[ \t\r\n]*=[ \t\r\n]*(?:"1\.[0-9]+"|'1\.[0-9]+'))re"
        R"re((?:[ \t\r\n]+encoding[ \t\r\n]*=[ \t\r\n]*(?:"([A-Za-z][A-Za-z0-9._-]*)"|'([A-Za-z][A-Za-z0-9._-]*)'))?)re"
        R"re((?:[ \t\r\n]+standalone[ \t\r\n]*=[ \t\r\n]*(?:"(?:yes|no)"|'(?:yes|no)'))?)re"
        R"re([ \t\r\n]*\?>)re"));
    const QRegularExpressionMatch match = grammar.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    Declaration declaration;
    declaration.Present = true;
    // Capture 1 holds a double-quoted name and capture 2 a single-quoted one; at most one of them
    // can match.
    declaration.EncodingName = match.hasCaptured(1) ? match.captured(1) : match.captured(2);
    return declaration;
}

// Only Big sets BigEndian, so an encoding got from the plain name UTF-16 is little-endian with a
// mark.
XmlEncoding FromNamed(const NamedEncoding &named)
{
    XmlEncoding encoding;
    encoding.Charset = named.Charset;
    encoding.BigEndian = named.Order == ByteOrder::Big;
    // "UTF-16" promises a byte-order mark; the named byte orders go without one.
    encoding.ByteOrderMark = named.Charset == XmlCharset::Utf16 && named.Order == ByteOrder::Any;
    return encoding;
}

} // namespace

// An 8-bit name counts only when its table was built, so a missing Windows converter reads as an
// unhandled name; the lookup may build the table.
std::optional<XmlEncoding> EncodingForName(QStringView name)
{
    const NamedEncoding *named = FindEncoding(name);
    if (!named || (IsSingleByte(named->Charset) && !TableFor(named->Charset).Valid))
        return std::nullopt;
    return FromNamed(*named);
}

// Gives one canonical name per encoding; UTF-16 with a mark is named plain UTF-16 because
// FromNamed turns that name back into the same mark and byte order.
QString EncodingName(const XmlEncoding &encoding)
{
    switch (encoding.Charset) {
    case XmlCharset::Utf8: return QStringLiteral("UTF-8");
    case XmlCharset::Utf16:
        if (encoding.ByteOrderMark)
            return QStringLiteral("UTF-16");
        return encoding.BigEndian ? QStringLiteral("UTF-16BE") : QStringLiteral("UTF-16LE");
    case XmlCharset::Latin1: return QStringLiteral("ISO-8859-1");
    case XmlCharset::Ascii: return QStringLiteral("US-ASCII");
    case XmlCharset::Windows1250: return QStringLiteral("windows-1250");
    case XmlCharset::Windows1251: return QStringLiteral("windows-1251");
    case XmlCharset::Windows1252: return QStringLiteral("windows-1252");
    }
    // Reached only for a value outside the enum, giving an empty name.
    return {};
}

bool CanEncode(const XmlEncoding &encoding, char32_t codePoint)
{
    switch (encoding.Charset) {
    case XmlCharset::Utf8:
    case XmlCharset::Utf16: return true;
    case XmlCharset::Latin1: return codePoint < 0x100;
    case XmlCharset::Ascii: return codePoint < 0x80;
    default: break;
    }
    // The Windows code pages agree with ASCII below 0x80.
    if (codePoint < 0x80)
        return true;
    // A code point above U+FFFF can never be in an 8-bit table, which is keyed by single UTF-16
    // units.
    return codePoint < 0x10000 && TableFor(encoding.Charset).FromUnicode.contains(char16_t(codePoint));
}

std::optional<DecodedXml> DecodeXmlFile(const QByteArray &bytes)
{
    // What the first bytes show, as XML 1.0 Appendix F reads them.
    XmlEncoding found;
    // Bytes of the mark to skip; the UTF-16 forms without a mark keep every byte.
    qsizetype markSize = 0;
    // The UTF-8 mark keeps the default UTF-8 charset but records the mark, so writing puts it
    // back.
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        found.ByteOrderMark = true;
        markSize = 3;
    } else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // FE FF means big-endian and FF FE little-endian; e.g. a file starting FE FF 00 3C reads
        // as big-endian with a mark.
        found = {XmlCharset::Utf16, bytes.startsWith("\xFE"), true};
        markSize = 2;
    } else if (bytes.startsWith(QByteArrayView("<\0?\0", 4)) || bytes.startsWith(QByteArrayView("\0<\0?", 4))) {
        found = {XmlCharset::Utf16, bytes.startsWith('\0'), false};
    }
    // With no recognised start, found stays UTF-8 without a mark until the declaration says
    // otherwise.
    const QByteArrayView body = QByteArrayView(bytes).sliced(markSize);

    // UTF-16 is decoded whole before the declaration is read, since the declaration is itself in
    // UTF-16.
    if (found.Charset == XmlCharset::Utf16) {
        QString text = DecodeUtf16(body, found.BigEndian);
        const std::optional<Declaration> declaration = ReadDeclaration(text);
        if (!declaration)
            return std::nullopt;
        // A declared name must be a UTF-16 name, and one fixing the byte order must agree with
        // what was found; e.g. UTF-16BE over an FF FE mark is refused.
        if (!declaration->EncodingName.isEmpty()) {
            const NamedEncoding *named = FindEncoding(declaration->EncodingName);
            if (!named || named->Charset != XmlCharset::Utf16 ||
                (named->Order != ByteOrder::Any && (named->Order == ByteOrder::Big) != found.BigEndian))
                return std::nullopt;
        }
        return DecodedXml{std::move(text), found};
    }

    // An 8-bit form: the declaration is ASCII and ends at the first '>'.
    const qsizetype headEnd = body.indexOf('>');
    const QString head = QString::fromLatin1(headEnd < 0 ? body : body.first(headEnd + 1));
    const std::optional<Declaration> declaration = ReadDeclaration(head);
    if (!declaration)
        return std::nullopt;
    XmlEncoding encoding = found;
    // Without a name the charset stays what the start showed: UTF-8, with or without a mark.
    if (!declaration->EncodingName.isEmpty()) {
        const NamedEncoding *named = FindEncoding(declaration->EncodingName);
        // A UTF-16 name is refused here because the bytes did not have the UTF-16 shape.
        if (!named || named->Charset == XmlCharset::Utf16)
            return std::nullopt;
        // A UTF-8 byte-order mark before another declared encoding: one of them lies.
        if (found.ByteOrderMark && named->Charset != XmlCharset::Utf8)
            return std::nullopt;
        // Only the charset changes; BigEndian stays false, and ByteOrderMark can be true only
        // together with UTF-8 after the check above.
        encoding.Charset = named->Charset;
    }
    std::optional<QString> text = DecodeBody(body, encoding);
    if (!text)
        return std::nullopt;
    return DecodedXml{std::move(*text), encoding};
}

// For text given already decoded: a malformed declaration or an unhandled name gives nothing, and
// no declaration or no name gives UTF-8 without a mark.
std::optional<XmlEncoding> EncodingOfText(QStringView text)
{
    const std::optional<Declaration> declaration = ReadDeclaration(text);
    if (!declaration)
        return std::nullopt;
    if (declaration->EncodingName.isEmpty())
        return XmlEncoding{};
    return EncodingForName(declaration->EncodingName);
}

std::optional<QByteArray> EncodeXmlText(QStringView text, const XmlEncoding &encoding)
{
    QByteArray bytes;
    switch (encoding.Charset) {
    case XmlCharset::Utf8:
        if (encoding.ByteOrderMark)
            bytes = QByteArray("\xEF\xBB\xBF");
        // The UTF-8 branch always returns bytes, with the mark first when the encoding records
        // one.
        bytes += text.toUtf8();
        return bytes;
    case XmlCharset::Utf16: {
        // Two bytes per unit, plus room for the mark.
        bytes.reserve((text.size() + 1) * 2);
        const auto append = [&](char16_t unit) {
            const char high = char(unit >> 8);
            const char low = char(unit & 0xFF);
            bytes.append(encoding.BigEndian ? high : low);
            bytes.append(encoding.BigEndian ? low : high);
        };
        if (encoding.ByteOrderMark)
            append(0xFEFF);
        // Units are written as they are, surrogate pairs included, so this branch always returns
        // bytes too.
        for (const QChar c : text)
            append(c.unicode());
        return bytes;
    }
    default:
        break;
    }
    const SingleByteTable &table = TableFor(encoding.Charset);
    if (!table.Valid)
        return std::nullopt;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        // ASCII passes straight through, as every 8-bit table agrees with it below 0x80.
        if (c.unicode() < 0x80) {
            bytes.append(char(c.unicode()));
            continue;
        }
        const auto found = table.FromUnicode.constFind(c.unicode());
        // One character the charset lacks makes the whole text unencodable; the writer avoids this
        // in text and attribute values by using references where CanEncode says false.
        if (found == table.FromUnicode.cend())
            return std::nullopt;
        bytes.append(*found);
    }
    return bytes;
}
