// Any bytes as an answer from the network: decoded line by line, each line as UTF-8
// when Qt's strict decoder takes it and as Windows-1252 (ICU's table) otherwise; in
// pieces of whole lines that decode to the same text; cut without splitting a
// UTF-8 sequence.
#include "FuzzCheck.h"
#include "whois/TextDecoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

// Qt's own strict reading, which keeps a leading U+FEFF; nothing when it finds an error.
std::optional<QString> ReferenceUtf8(QByteArrayView line)
{
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    const QString text = decoder.decode(line);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString ReferenceWindows1252(QByteArrayView line)
{
    QStringDecoder decoder("windows-1252");
    return decoder.decode(line);
}

// Lines end after LF, after CR LF, or after a CR that no LF follows.
QList<QByteArrayView> ReferenceLines(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n'))) {
            lines.append(bytes.sliced(start, i + 1 - start));
            start = i + 1;
        }
    }
    if (start < bytes.size())
        lines.append(bytes.sliced(start));
    return lines;
}

bool EndsALine(QByteArrayView bytes, qsizetype end)
{
    if (end == 0 || end == bytes.size())
        return true;
    const char last = bytes[end - 1];
    return last == '\n' || (last == '\r' && bytes[end] != '\n');
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView bytes(data, qsizetype(size));

    QString expected;
    for (const QByteArrayView line : ReferenceLines(bytes)) {
        const std::optional<QString> utf8 = ReferenceUtf8(line);
        FUZZ_CHECK(IsValidUtf8(line) == utf8.has_value());
        expected += utf8 ? *utf8 : ReferenceWindows1252(line);
        FUZZ_CHECK(DecodeWindows1252(line) == ReferenceWindows1252(line));
    }
    const QString decoded = DecodeWireText(bytes);
    FUZZ_CHECK(decoded == expected);
    FUZZ_CHECK(IsValidUtf8(bytes) == ReferenceUtf8(bytes).has_value());

    // Pieces: at least the size asked for, ending at a line's end, the whole in order.
    const qsizetype pieceBytes = size == 0 ? 1 : qsizetype(data[0] % 64) + 1;
    qsizetype at = 0;
    QString joined;
    ForEachLinePiece(bytes, pieceBytes, [&](QByteArrayView piece) {
        FUZZ_CHECK(piece.data() == bytes.data() + at && !piece.isEmpty());
        at += piece.size();
        FUZZ_CHECK(at == bytes.size() || piece.size() >= pieceBytes);
        FUZZ_CHECK(EndsALine(bytes, at));
        joined += DecodeWireText(piece);
        return true;
    });
    FUZZ_CHECK(at == bytes.size());
    FUZZ_CHECK(joined == decoded);

    // A cut keeps whole sequences: what it keeps of valid text is valid, and it gives up
    // no more than the split sequence.
    for (qsizetype limit = 0; limit <= bytes.size() && limit < 64; ++limit) {
        const qsizetype cut = Utf8SafeCut(bytes, limit);
        FUZZ_CHECK(cut <= limit && cut >= limit - 3);
        if (IsValidUtf8(bytes)) {
            FUZZ_CHECK(IsValidUtf8(bytes.first(cut)));
            FUZZ_CHECK(cut == limit || !IsValidUtf8(bytes.first(limit)));
        }
    }
    return 0;
}
