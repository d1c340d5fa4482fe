/*
 * Checks the decoding of bytes read from the wire. DecodeWireText takes each line by itself as
 * UTF-8 when that line is valid UTF-8 and as Windows-1252 otherwise. ForEachLinePiece hands out
 * pieces of a byte run that break only after a line end, so decoding the pieces one by one gives
 * the same text as decoding the whole. IsValidUtf8 and Utf8SafeCut are checked at the edges where
 * a word-wise scan or a length limit meets a multi-byte sequence.
 */
#include "whois/TextDecoding.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

TEST(TextDecoding, Utf8WhenValidOtherwiseWindows1252)
{
    // The expected side is built from UTF-16 literals, so it does not depend on any byte decoding
    // of its own.
    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"plain ASCII\r\n", QString::fromUtf16(u"plain ASCII\r\n")},
        {"Soci\xC3\xA9t\xC3\xA9", QString::fromUtf16(u"Société")},
        {"\xF0\x9F\x98\x80", QString::fromUtf16(u"\U0001F600")},
        {"Soci\xE9t\xE9", QString::fromUtf16(u"Société")},
        {"\x80 \x93q\x94 \x8A\x9F", QString::fromUtf16(u"€ “q” ŠŸ")},
        {"\x81\x8D\x8F\x90\x9D", QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")},
        // Not UTF-8: overlong, surrogate, above U+10FFFF, cut off, stray continuation.
        {"\xC0\xAF", QString::fromUtf16(u"À¯")},
        {"\xED\xA0\x80", QString::fromUtf16(u"í\u00A0€")},
        {"\xF4\x90\x80\x80", QString::fromUtf16(u"ô\u0090€€")},
        {"caf\xC3", QString::fromUtf16(u"cafÃ")},
        {"\xA9", QString::fromUtf16(u"©")},
        {QByteArray("a\0b", 3), QStringView(u"a\0b", 3).toString()},
        // Each line by itself: a stray Latin-1 byte garbles only its own line.
        {"\xD0\xBF\xD1\x80\r\nSoci\xE9t\xE9\r\n\xD0\xBF\n", QString::fromUtf16(u"пр\r\nSociété\r\nп\n")},
        {"caf\xC3\xA9\rcaf\xE9\rcaf\xC3\xA9", QString::fromUtf16(u"café\rcafé\rcafé")},
        {"\xC3\r\n\xA9", QString::fromUtf16(u"Ã\r\n©")}, // a sequence does not reach over a line end
        {"\r\n\n\r", QString::fromUtf16(u"\r\n\n\r")},
        // A byte-order mark is a character like any other.
        {"\xEF\xBB\xBFwhois", QChar(0xFEFF) + QStringLiteral("whois")},
        {"\xEF\xBB\xBF\xE9", QString::fromUtf16(u"ï»¿é")},
    };
    // The input goes out in hex because the bytes under test are mostly not printable.
    for (const auto &c : cases)
        EXPECT_EQ(DecodeWireText(c.bytes), c.text) << c.bytes.toHex().constData();
}

TEST(TextDecoding, LinePiecesDecodeToTheWholeText)
{
    const QByteArray inputs[] = {
        "one\r\ntwo\r\n\r\nthree",
        "a\rb\r\r\nc\n\nd\r",
        "\xD0\xBF\xD1\x80\r\nSoci\xE9t\xE9\r\n\xF0\x9F\x98\x80\r\n",
        "no line end at all",
        "\r\n",
    };
    for (const QByteArray &bytes : inputs) {
        // The limit runs from one byte, smaller than any line, to one past the input's size.
        for (qsizetype pieceBytes = 1; pieceBytes <= bytes.size() + 1; ++pieceBytes) {
            QStringList pieces;
            ForEachLinePiece(bytes, pieceBytes, [&pieces](QByteArrayView piece) {
                pieces << DecodeWireText(piece);
                // Returning true asks for the next piece; the last block of this test shows that
                // false ends the walk.
                return true;
            });
            const QString where = QString::fromLatin1(bytes.toHex()) + QStringLiteral(" by ") + QString::number(pieceBytes);
            EXPECT_EQ(pieces.join(QString()), DecodeWireText(bytes)) << qPrintable(where);
            // Every piece but the last must be non-empty and end in CR or LF, and a CR LF pair
            // must never be split. For "\r\n" at a limit of 1, this allows only one piece of two
            // bytes, longer than the limit.
            for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
                EXPECT_FALSE(pieces[i].isEmpty()) << qPrintable(where);
                EXPECT_TRUE(pieces[i].endsWith(u'\r') || pieces[i].endsWith(u'\n')) << qPrintable(where);
                EXPECT_FALSE(pieces[i].endsWith(u'\r') && pieces[i + 1].startsWith(u'\n')) << qPrintable(where);
            }
        }
    }

    // Over three one-line pieces, the callback returns true on the first call and false on the
    // second, so taken stops at 2.
    int taken = 0;
    ForEachLinePiece("a\nb\nc\n", 1, [&taken](QByteArrayView) { return ++taken < 2; });
    EXPECT_EQ(taken, 2) << "take ends it";
    // Empty input must not call the callback at all, so taken stays at 2.
    ForEachLinePiece("", 1, [&taken](QByteArrayView) { return ++taken > 0; });
    EXPECT_EQ(taken, 2) << "no piece of nothing";
}

// Long runs of ASCII are checked a word at a time: what follows one must be seen
// wherever the run ends.
TEST(TextDecoding, Utf8IsCheckedAfterAsciiRunsOfAnyLength)
{
    const struct
    {
        QByteArray tail;
        bool valid;
    } tails[] = {
        {"", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xE9", false},
        {"\xC3", false},
        {"\xED\xA0\x80", false},
        {"\xC3\xA9\x80", false},
    };
    // Runs of 0 to 70 bytes put the tail at many offsets. A scan that skips whole words of ASCII
    // must still stop at a bad byte after a run of any length.
    for (qsizetype run = 0; run <= 70; ++run) {
        for (const auto &t : tails) {
            // The run % 5 trailing 'b's keep the tail from always being the last bytes. For
            // example, run 7 gives seven 'a's, the tail, then "bb".
            const QByteArray bytes = QByteArray(run, 'a') + t.tail + QByteArray(run % 5, 'b');
            EXPECT_EQ(IsValidUtf8(bytes), t.valid) << bytes.toHex().constData();
            const QString text = DecodeWireText(bytes);
            // There is no line end here, so the whole input is one line and must go entirely
            // through one decoder.
            EXPECT_EQ(text, t.valid ? QString::fromUtf8(bytes) : DecodeWindows1252(bytes)) << bytes.toHex().constData();
        }
    }
}

// Utf8SafeCut gives the longest prefix no longer than the limit that does not split a multi-byte
// sequence. A three-byte sequence at the start cuts to 0 at limit 2 and to 3 at limit 3. A limit
// beyond the size gives the size, and a lone non-UTF-8 byte is cut like ASCII.
TEST(TextDecoding, CutKeepsMultiByteSequencesWhole)
{
    const struct
    {
        QByteArray bytes;
        qsizetype limit;
        qsizetype cut;
    } cases[] = {
        {"abc", 2, 2},
        {"abc", 5, 3},
        {"a\xC3\xA9", 2, 1},
        {"a\xC3\xA9", 3, 3},
        {"\xE2\x82\xAC" "x", 2, 0},
        {"\xE2\x82\xAC" "x", 3, 3},
        {"\xF0\x9F\x98\x80" "x", 3, 0},
        {"\xF0\x9F\x98\x80" "x", 4, 4},
        {"ab\xE9", 2, 2},
        {"abc", 0, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Utf8SafeCut(c.bytes, c.limit), c.cut) << c.bytes.toHex().constData() << " at " << c.limit;
}

} // namespace
