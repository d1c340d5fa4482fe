/*
 * Tests the command-line tool's two output paths. TerminalSafe turns control characters into
 * visible ones, and StandardOutputLog writes log text to a stdio file, either as it came or, for a
 * terminal, made visible. Written runs the log against a temporary file and reads back the raw
 * bytes that reached it.
 */
#include "cli/StandardOutputLog.h"
#include "cli/TerminalText.h"

#include "log/LogText.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(TerminalSafe, ControlCharactersBecomeVisible)
{
    // Each case pairs an input line with what a terminal should show. C0 controls and DEL become
    // Control Pictures symbols and C1 controls become U+FFFD, while tab, CR LF, U+00A0 and
    // non-Latin text pass unchanged.
    const struct
    {
        QString line;
        QString shown;
    } cases[] = {
        {QStringLiteral("plain text\tafter a tab"), QStringLiteral("plain text\tafter a tab")},
        {QStringLiteral("\x1B[2J\x1B]0;title\x07"), QString::fromUtf16(u"\u241B[2J\u241B]0;title\u2407")},
        {QStringView(u"\0\x01\x1F\x7F", 4).toString(), QString::fromUtf16(u"\u2400\u2401\u241F\u2421")},
        {QString::fromUtf16(u"\u0080\u009B1m\u009F\u00A0é"), QString::fromUtf16(u"\uFFFD\uFFFD1m\uFFFD\u00A0é")},
        {QStringLiteral("keeps\r\nbreaks"), QStringLiteral("keeps\r\nbreaks")},
        {QString::fromUtf16(u"Имя \U0001F600"), QString::fromUtf16(u"Имя \U0001F600")},
    };
    // The failure message prints the input as hex UTF-8, since the raw line would itself disturb
    // the terminal.
    for (const auto &c : cases)
        EXPECT_EQ(TerminalSafe(c.line), c.shown) << qPrintable(c.line.toUtf8().toHex());
}

// What the log writes for the texts, given as text or, when asUtf8, as UTF-8 bytes.
QByteArray Written(const QStringList &texts, bool terminal, bool asUtf8 = false)
{
    std::FILE *file = std::tmpfile();
    StandardOutputLog log(file, terminal);
    for (const QString &text : texts) {
        if (asUtf8)
            log.AppendUtf8ToLog(text.toUtf8());
        else
            log.AppendToLog(text);
    }
    // After the writes, ftell gives the number of bytes written. rewind moves back to the start,
    // and the buffer is then cut to what fread really returned.
    QByteArray bytes(std::ftell(file), Qt::Uninitialized);
    std::rewind(file);
    bytes.resize(qsizetype(std::fread(bytes.data(), 1, std::size_t(bytes.size()), file)));
    std::fclose(file);
    return bytes;
}

TEST(StandardOutputLog, WritesTheLinesTheLogWouldShow)
{
    // Longer than one 65535-unit slice, with a surrogate pair after the first 70000 units.
    const QString longLine = QString(70000, QLatin1Char('a')) + QString::fromUtf16(u"\U0001F600") +
                             QString(70000, QLatin1Char('b'));
    const QString texts[] = {
        QStringLiteral("one\r\ntwo\rthree\n\nfour"),
        QStringLiteral("ends with a break\r\n"),
        QStringLiteral("\r"),
        QStringLiteral(""),
        QStringView(u"before\0after\r\nmore", 18).toString(),
        longLine,
        QString(65535, QLatin1Char('c')) + QString::fromUtf16(u"\U0001F600"),
        // Text is converted in slices: CR LF and a pair at the edge of one.
        QString(65535, QLatin1Char('c')) + QStringLiteral("\r\nd"),
        QString(65535, QLatin1Char('c')) + QStringLiteral("\r") + QString::fromUtf16(u"\U0001F600\r"),
        QString(70000, QLatin1Char('\r')) + QStringLiteral("\n"),
    };
    for (const QString &text : texts) {
        QByteArray expected;
        // The expected output is each line SplitLogLines finds, in UTF-8 and ended by a single LF,
        // so CR, CR LF and LF all end a line.
        for (const QString &line : SplitLogLines(text))
            expected += line.toUtf8() + '\n';
        EXPECT_TRUE(Written({text}, false) == expected) << qPrintable(text.left(40).toUtf8().toHex());
        // The same text as the bytes of a valid UTF-8 answer, to a pipe and to a terminal.
        EXPECT_TRUE(Written({text}, false, true) == expected) << qPrintable(text.left(40).toUtf8().toHex());
        // On a terminal the UTF-8 path must match the text path byte for byte.
        EXPECT_TRUE(Written({text}, true, true) == Written({text}, true)) << qPrintable(text.left(40).toUtf8().toHex());
    }
    EXPECT_EQ(Written({QStringLiteral("\x1B[31mred")}, true), QByteArray("\xE2\x90\x9B[31mred\n"));
    EXPECT_EQ(Written({QStringLiteral("\x1B[31mred")}, true, true), QByteArray("\xE2\x90\x9B[31mred\n"));
    // A leading U+FEFF in UTF-8 input is written through, not dropped, and the trailing CR ends
    // the line.
    EXPECT_EQ(Written({QString(QChar(0xFEFF)) + QStringLiteral("bom\r")}, false, true), QByteArray("\xEF\xBB\xBF" "bom\n"));
}

} // namespace
