/*
 * Tests WrapLine, which splits a line into rows of a given width and records the QString index
 * where each row starts, the functions that map between QString indexes and display cells within a
 * row, and LogLines, which stores appended lines and counts their wrapped rows for the current
 * width. Cells are counted with a tab running to the next multiple of 8, CJK characters two cells
 * wide and combining marks taking none; a surrogate pair or a letter with its marks is never
 * split. LogLines must keep row counts and line lookup right across SetColumns and Clear.
 */
#include "log/LogLines.h"
#include "log/LogWrap.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

using Starts = std::vector<qsizetype>;

// "ab cd ef" at width 5: "ab cd" fills five cells, the blank after it hangs at the end of the row,
// and the next row starts at index 6. At width 0 each character gets its own row, and an empty
// line still has one row starting at 0.
TEST(LogWrap, RowsBreakAfterBlanksOrInsideLongWords)
{
    const struct
    {
        QString line;
        int columns;
        Starts starts;
    } cases[] = {
        {QString(), 5, {0}},
        {QStringLiteral("abcdef"), 3, {0, 3}},
        {QStringLiteral("abcdefgh"), 3, {0, 3, 6}},
        {QStringLiteral("ab cd ef"), 5, {0, 6}},         // the blank that overflows hangs
        {QStringLiteral("aaa bbbb"), 5, {0, 4}},         // the word moves to the next row
        {QStringLiteral("a bbbbbbbb"), 4, {0, 2, 6}},    // a word longer than a row is cut
        {QStringLiteral("ab    "), 2, {0}},               // trailing blanks add no row
        {QStringLiteral("a\tb"), 8, {0, 2}},             // the tab runs to cell 8
        {QStringLiteral("\tx"), 4, {0, 1}},
        {QStringLiteral("日本語"), 5, {0, 2}},            // two cells each
        {QStringLiteral("e\u0301e\u0301e\u0301"), 2, {0, 4}}, // marks stay with their letter
        {QStringLiteral("𝄞𝄞𝄞"), 2, {0, 4}},              // pairs are never split
        {QStringLiteral("abc"), 0, {0, 1, 2}},
    };
    for (const auto &c : cases) {
        Starts starts;
        // The returned row count must equal the number of row starts written.
        EXPECT_EQ(WrapLine(c.line, c.columns, &starts), qsizetype(c.starts.size())) << c.line.toStdString();
        EXPECT_EQ(starts, c.starts) << c.line.toStdString() << " at " << c.columns;
    }
}

TEST(LogWrap, CellsAndColumnsOfARow)
{
    const QString row = QStringLiteral("a\t日e\u0301x");
    // a:0  tab:1..7  日:8..9  é:10  x:11
    EXPECT_EQ(LineCells(QStringLiteral("a日e\u0301")), 4);
    EXPECT_EQ(LineCells(row), -1);
    const struct
    {
        qsizetype column;
        qsizetype cells;
    } before[] = {{0, 0}, {1, 1}, {2, 8}, {3, 10}, {5, 11}, {6, 12}};
    // CellsBefore gives the cell where the character at an index begins: index 2 starts at cell 8
    // after the tab, and index 5 at 11 because the mark at index 4 takes no cell.
    for (const auto &c : before)
        EXPECT_EQ(CellsBefore(row, c.column), c.cells) << c.column;

    const struct
    {
        qreal cell;
        qsizetype nearest;
        qsizetype under;
    } hits[] = {{0.2, 0, 0}, {0.6, 1, 0}, {3.0, 1, 1}, {6.0, 2, 1}, {8.9, 2, 2},
                {9.5, 3, 2}, {10.4, 3, 3}, {10.6, 5, 3}, {11.7, 6, 5}, {20.0, 6, -1}};
    for (const auto &c : hits) {
        EXPECT_EQ(ColumnNearest(row, c.cell), c.nearest) << c.cell;
        EXPECT_EQ(ColumnUnder(row, c.cell), c.under) << c.cell;
    }
    // Moving from index 3 skips the combining mark at 4, and from 0 skips both units of the
    // surrogate pair.
    EXPECT_EQ(NextBoundary(row, 3), 5);
    EXPECT_EQ(PreviousBoundary(row, 5), 3);
    EXPECT_EQ(NextBoundary(QStringLiteral("𝄞x"), 0), 2);
    EXPECT_EQ(PreviousBoundary(QStringLiteral("𝄞x"), 2), 0);
}

TEST(LogLines, KeepsEveryLineExactlyAndCountsItsRows)
{
    LogLines lines;
    lines.SetColumns(10);
    QStringList added;
    // Enough text to fill more than one shared block, one line long enough for a block
    // of its own, and empty lines.
    for (int i = 0; i < 3000; ++i)
        added << QString(500, QChar(u'a' + i % 26));
    // The 300000-character line is inserted at 1000 and then moved to 1001 by the empty line
    // inserted at 5.
    added.insert(1000, QString(300000, QLatin1Char('z')));
    added.insert(5, QString());
    added << QStringLiteral("short") << QString();
    for (const QString &line : added)
        lines.Append(line);

    ASSERT_EQ(lines.Count(), added.size());
    qint64 rows = 0;
    for (qsizetype i = 0; i < added.size(); ++i) {
        ASSERT_EQ(lines.Line(i), added[i]) << i;
        EXPECT_EQ(lines.FirstRow(i), rows);
        // Lines here hold no blanks, so at 10 columns a 500-character line takes (500 + 9) / 10 =
        // 50 rows and an empty line takes one.
        const qint64 expected = std::max<qint64>(1, (added[i].size() + 9) / 10);
        ASSERT_EQ(lines.Rows(i), expected) << i;
        EXPECT_EQ(lines.LineOfRow(rows), i);
        EXPECT_EQ(lines.LineOfRow(rows + expected - 1), i);
        rows += expected;
    }
    EXPECT_EQ(lines.RowCount(), rows);
    // 300000 characters at 10 per row give 30000 rows, the last starting at 299990.
    EXPECT_EQ(lines.RowStarts(1001)->size(), 30000u);
    EXPECT_EQ(lines.RowStarts(1001)->back(), 299990);

    lines.SetColumns(1000);
    // At 1000 columns every line takes one row except the long one, which takes 300: 3004 lines
    // give 3003 + 300 rows.
    EXPECT_EQ(lines.RowCount(), added.size() - 1 + 300);
    EXPECT_EQ(lines.LineOfRow(1001 + 299), 1001);
    EXPECT_EQ(lines.LineOfRow(1001 + 300), 1002);

    lines.Clear();
    EXPECT_EQ(lines.Count(), 0);
    EXPECT_EQ(lines.RowCount(), 0);
}

// After AppendText the caller overwrites all three sources, including a fromRawData string that
// shares the vector's buffer, and the stored lines must read back unchanged. A text ending in a
// break adds no empty line, and the raw text splits at its newline into 100 and 39899 characters.
TEST(LogLines, TextsKeepTheirLinesWhateverTheCallerDoesLater)
{
    QString large;
    for (int i = 0; i < 3000; ++i)
        large += QStringLiteral("line %1\r\n").arg(i);
    QString small = QStringLiteral("one\ntwo\r\n");
    std::vector<char16_t> raw(40000, u'r');
    raw[100] = u'\n';

    LogLines lines;
    lines.AppendText(large);
    lines.AppendText(small);
    lines.AppendText(QString::fromRawData(reinterpret_cast<const QChar *>(raw.data()), qsizetype(raw.size())));
    large.fill(QLatin1Char('x'));
    small.fill(QLatin1Char('x'));
    std::fill(raw.begin(), raw.end(), u'x');

    ASSERT_EQ(lines.Count(), 3000 + 2 + 2);
    EXPECT_EQ(lines.Line(0), QStringLiteral("line 0"));
    EXPECT_EQ(lines.Line(2999), QStringLiteral("line 2999"));
    EXPECT_EQ(lines.Line(3000), QStringLiteral("one"));
    EXPECT_EQ(lines.Line(3001), QStringLiteral("two"));
    EXPECT_EQ(lines.Line(3002), QString(100, QLatin1Char('r')));
    EXPECT_EQ(lines.Line(3003), QString(40000 - 101, QLatin1Char('r')));
}

} // namespace
