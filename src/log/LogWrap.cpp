/*
 * Measures text in cells of a monospace grid, one code point at a time. CellsOf gives one
 * character's width, and CellsAt adds tab stops that depend on the cells already in the row.
 * WrapLine, the cell counters and the hit tests all read characters through CodePointAt, so a
 * paired surrogate counts as one character and a lone one as a single unit. NextBoundary and
 * PreviousBoundary keep zero-width characters with the character before them.
 */
#include "log/LogWrap.h"

#include <QChar>

namespace {

struct CodePoint
{
    char32_t Value;
    int Units;
};

// A lone surrogate is returned as its own value, one unit long, so every caller still moves
// forward.
CodePoint CodePointAt(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate())
        return {QChar::surrogateToUcs4(c, text[at + 1]), 2};
    return {c.unicode(), 1};
}

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// A tab fills up to the next stop; with 5 cells already in the row it takes 8 - 5 = 3, and with 8
// cells it takes a full 8.
int CellsAt(char32_t c, qsizetype rowCells)
{
    return c == U'\t' ? int(TabCells - rowCells % TabCells) : CellsOf(c);
}

} // namespace

int CellsOf(char32_t c)
{
    if (c >= 0x20 && c < 0x7F)
        return 1;
    // Everything below U+0300 that is not printable ASCII, control characters included, counts as
    // one cell before any category is looked up.
    if (c < 0x300)
        return 1;
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return 0;
    default:
        break;
    }
    // Wide and fullwidth East Asian ranges.
    if ((c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) || (c >= 0x1F900 && c <= 0x1F9FF)
        || (c >= 0x20000 && c <= 0x3FFFD))
        return 2;
    return 1;
}

// Printable ASCII takes a fast path of one cell a unit; the first tab ends the count with -1.
qsizetype LineCells(QStringView line)
{
    qsizetype cells = 0;
    for (qsizetype at = 0; at < line.size();) {
        const char16_t unit = line[at].unicode();
        if (unit >= 0x20 && unit < 0x7F) {
            ++cells;
            ++at;
            continue;
        }
        if (unit == u'\t')
            return -1;
        const CodePoint c = CodePointAt(line, at);
        cells += CellsOf(c.Value);
        at += c.Units;
    }
    return cells;
}

// Trace with "ab cd" at 4 columns: "ab " takes 3 cells and breakAt becomes 3, "c" brings the row
// to 4, and "d" would make 5, so the row breaks at 3. The result is 2 rows starting at 0 and 3.
qsizetype WrapLine(QStringView line, int columns, std::vector<qsizetype> *rowStarts)
{
    if (columns < 1)
        columns = 1;
    if (rowStarts) {
        rowStarts->clear();
        rowStarts->push_back(0);
    }
    qsizetype rows = 1;
    qsizetype rowStart = 0;
    qsizetype cells = 0;
    // Just after the last blank of the row: where the row breaks when a word overflows.
    qsizetype breakAt = -1;
    const auto startRow = [&](qsizetype at) {
        ++rows;
        rowStart = at;
        cells = 0;
        breakAt = -1;
        if (rowStarts)
            rowStarts->push_back(at);
    };
    qsizetype at = 0;
    while (at < line.size()) {
        const CodePoint c = CodePointAt(line, at);
        const int width = CellsAt(c.Value, cells);
        if (IsBlank(line[at])) {
            if (cells + width > columns) {
                // Overflowing blanks hang at the row's end.
                qsizetype next = at;
                while (next < line.size() && IsBlank(line[next]))
                    ++next;
                // Blanks that run to the end of the line open no new row.
                if (next == line.size())
                    break;
                startRow(next);
                at = next;
                continue;
            }
            cells += width;
            at += c.Units;
            breakAt = at;
            continue;
        }
        // at > rowStart keeps at least one character on every row, so a character wider than the
        // whole row still gets a row and the loop always moves on.
        if (cells + width > columns && at > rowStart) {
            // The word goes to the next row, unless it started this row.
            const qsizetype next = breakAt > rowStart ? breakAt : at;
            startRow(next);
            at = next;
            continue;
        }
        cells += width;
        at += c.Units;
    }
    return rows;
}

qsizetype CellsBefore(QStringView row, qsizetype column)
{
    return CellsBetween(row, 0, column, 0);
}

// cells must be the count before from, because a tab's width depends on it; counting stops at to
// or at the end of the row.
qsizetype CellsBetween(QStringView row, qsizetype from, qsizetype to, qsizetype cells)
{
    for (qsizetype at = from; at < to && at < row.size();) {
        const CodePoint c = CodePointAt(row, at);
        cells += CellsAt(c.Value, cells);
        at += c.Units;
    }
    return cells;
}

// Walks whole characters and returns the start of the first one whose middle lies past cell. For
// "ab", 0.4 gives 0; 1.7 passes both middles, 0.5 and 1.5, and gives 2.
qsizetype ColumnNearest(QStringView row, qreal cell)
{
    qsizetype cells = 0;
    for (qsizetype at = 0; at < row.size();) {
        const qsizetype next = NextBoundary(row, at);
        const qsizetype after = CellsBetween(row, at, next, cells);
        if (cell < qreal(cells + after) / 2)
            return at;
        cells = after;
        at = next;
    }
    return row.size();
}

// Adds each character's width and returns the offset of the first one that ends past cell. A
// zero-width character never ends past it, so the character before it is found instead.
qsizetype ColumnUnder(QStringView row, qreal cell)
{
    if (cell < 0)
        return -1;
    qsizetype cells = 0;
    for (qsizetype at = 0; at < row.size();) {
        const CodePoint c = CodePointAt(row, at);
        cells += CellsAt(c.Value, cells);
        if (cell < qreal(cells))
            return at;
        at += c.Units;
    }
    return -1;
}

// Moves past one code point, then past every zero-width character that follows it.
qsizetype NextBoundary(QStringView text, qsizetype at)
{
    if (at >= text.size())
        return text.size();
    at += CodePointAt(text, at).Units;
    while (at < text.size()) {
        const CodePoint c = CodePointAt(text, at);
        if (c.Value == U'\t' || CellsOf(c.Value) != 0)
            break;
        at += c.Units;
    }
    return at;
}

// Steps back over one code point, taking both halves of a surrogate pair, until a character with
// width is reached; it returns 0 when only zero-width characters lie before.
qsizetype PreviousBoundary(QStringView text, qsizetype at)
{
    while (at > 0) {
        --at;
        if (at > 0 && text[at].isLowSurrogate() && text[at - 1].isHighSurrogate())
            --at;
        const CodePoint c = CodePointAt(text, at);
        if (c.Value == U'\t' || CellsOf(c.Value) != 0)
            break;
    }
    return at;
}
