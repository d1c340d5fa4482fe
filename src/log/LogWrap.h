#pragma once

#include <QStringView>

#include <vector>

// The log is drawn in a monospace grid: every character takes a whole number of
// cells, so wrapping and hit-testing are arithmetic on the text, independent of any
// layout engine, and cost time linear in the part of the text they look at.

// Tabs stop every TabCells cells, counted from the start of the display row.
inline constexpr int TabCells = 8;

// Cells of one character: 0 for combining marks and invisible format characters,
// 2 for wide East Asian characters, 1 otherwise. Tabs depend on their place; see above.
int CellsOf(char32_t c);

// Cells the line takes on one row, or -1 when it holds a tab (whose width depends
// on where the row starts).
qsizetype LineCells(QStringView line);

// Word wrap at `columns` cells a row: a row breaks after its last blank that fits,
// or inside a word that has no room on its own row; blanks that overflow a row stay
// at its end. Returns the number of display rows (at least 1) and, when rowStarts is
// given, the offset of every row's start (the first is 0).
qsizetype WrapLine(QStringView line, int columns, std::vector<qsizetype> *rowStarts = nullptr);

// For one display row's text: cells before offset `column`.
qsizetype CellsBefore(QStringView row, qsizetype column);
// Cells before offset `to`, knowing that `cells` stand before offset `from`.
qsizetype CellsBetween(QStringView row, qsizetype from, qsizetype to, qsizetype cells);
// The character boundary nearest to the cell position `cell` (fractional).
qsizetype ColumnNearest(QStringView row, qreal cell);
// The character whose cells hold `cell`, or -1 past the end of the row.
qsizetype ColumnUnder(QStringView row, qreal cell);

// Steps over whole characters: a surrogate pair and the marks that follow a
// character move with it.
qsizetype NextBoundary(QStringView text, qsizetype at);
qsizetype PreviousBoundary(QStringView text, qsizetype at);
