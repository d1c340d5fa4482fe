/*
 * Shows the log as a monospace grid in a scroll area whose vertical bar counts wrapped rows, not
 * lines. The line store m_lines holds the lines and their row breaks for the current column count;
 * the view maps between scroll rows, rows within a line, character positions and cell rectangles
 * on screen. Changing the width or font changes the column count and rewraps the lines, keeping
 * the top line's text at the top. Each change to the lines updates the scroll range before
 * repainting, so the bar's range always matches the row count.
 */
#include "app/LogView.h"

#include "log/LogText.h"
#include "log/LogWrap.h"

#include <QDesktopServices>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <limits>

namespace {


int ClampToInt(qint64 value)
{
    // Row and line counts are 64-bit in the store, while Qt's scroll bar and geometry take int.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

std::function<void(const QUrl &)> TLogView::UrlOpener = [](const QUrl &url) { QDesktopServices::openUrl(url); };

TLogView::TLogView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Always there: a bar that comes and goes would change the width and rewrap the log.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setMouseTracking(true);
    // The view shows the log and offers no text input.
    setAttribute(Qt::WA_InputMethodEnabled, false);

    QFont logFont(QStringLiteral("Courier New"));
    logFont.setStyleHint(QFont::Monospace);
    logFont.setFixedPitch(true);
    logFont.setPixelSize(12);
    logFont.setKerning(false);
    setFont(logFont);
    UpdateMetrics();
}

void TLogView::Clear()
{
    m_lines.Clear();
    m_longLineLinks.clear();
    // Caret and anchor both return to the start, with nothing selected.
    m_caret = m_anchor = TLogPosition();
    m_goalCell = -1;
    UpdateScrollRange();
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void TLogView::AddLine(const QString &line)
{
    m_lines.Append(line);
    UpdateScrollRange();
    viewport()->update();
}

void TLogView::AppendToLog(const QString &text)
{
    // The view repaints once, after the whole text is in; also when the memory for it
    // ran out halfway, with the lines that made it.
    struct Refresh
    {
        TLogView *View;
        ~Refresh()
        {
            View->UpdateScrollRange();
            View->viewport()->update();
        }
    } refresh{this};
    m_lines.AppendText(text);
}

void TLogView::ScrollLogToEnd()
{
    // The scroll value counts rows from 0, while FirstVisibleRow and FirstRowAtEnd count from 1,
    // hence the minus 1.
    verticalScrollBar()->setValue(FirstRowAtEnd(LineCount(), RowCount(), ViewRows()) - 1);
}

int TLogView::LineCount() const
{
    return ClampToInt(m_lines.Count());
}

QStringList TLogView::Lines() const
{
    QStringList lines;
    lines.reserve(m_lines.Count());
    for (qsizetype i = 0; i < m_lines.Count(); ++i)
        lines.append(m_lines.Line(i).toString());
    return lines;
}

int TLogView::RowCount() const
{
    return ClampToInt(m_lines.RowCount());
}

int TLogView::ViewRows() const
{
    // Only whole rows count: 250 pixels at a 14-pixel row height are 17 rows.
    return viewport()->height() / m_rowHeight;
}

int TLogView::FirstVisibleRow() const
{
    return verticalScrollBar()->value() + 1;
}

void TLogView::UpdateMetrics()
{
    const QFontMetricsF metrics(font());
    // At least 1, so the column division in UpdateColumns never divides by zero.
    m_cellWidth = std::max<qreal>(1, metrics.horizontalAdvance(QLatin1Char('M')));
    m_rowHeight = std::max(1, QFontMetrics(font()).lineSpacing());
    m_ascent = QFontMetrics(font()).ascent();
    m_linkFont = font();
    m_linkFont.setUnderline(true);
    // The cached grid results belong to the old font.
    m_fitsGrid.clear();
    UpdateColumns();
}

void TLogView::UpdateColumns()
{
    // For example, if the viewport width minus both margins is 390 pixels and a cell is 7.2 wide,
    // 54 columns fit; never fewer than 1.
    const int columns = std::max(1, int((viewport()->width() - 2 * LogViewMargin) / m_cellWidth));
    if (columns != m_lines.Columns() && m_lines.Count() > 0) {
        // The text at the top of the view stays at the top.
        const Row top = RowAt(TopRow());
        m_lines.SetColumns(columns);
        UpdateScrollRange();
        verticalScrollBar()->setValue(ClampToInt(RowOf({top.Line, top.Start})));
    } else {
        m_lines.SetColumns(columns);
    }
    UpdateScrollRange();
}

void TLogView::UpdateScrollRange()
{
    QScrollBar *bar = verticalScrollBar();
    const int viewRows = std::max(1, ViewRows());
    // For example, 100 rows in a 20-row view give the range 0 to 80, so the last row can be at the
    // bottom and no further.
    bar->setRange(0, ClampToInt(std::max<qint64>(0, m_lines.RowCount() - viewRows)));
    bar->setPageStep(viewRows);
    bar->setSingleStep(1);
}

qint64 TLogView::TopRow() const
{
    return verticalScrollBar()->value();
}

TLogView::Row TLogView::RowAt(qint64 row) const
{
    Row result;
    if (m_lines.Count() == 0)
        return result;
    // A row past either end becomes the first or last row.
    row = std::clamp<qint64>(row, 0, m_lines.RowCount() - 1);
    result.Line = m_lines.LineOfRow(row);
    const auto starts = m_lines.RowStarts(result.Line);
    // The index is capped at the line's last row start.
    const std::size_t index = std::size_t(std::min<qint64>(row - m_lines.FirstRow(result.Line), qint64(starts->size()) - 1));
    result.Start = (*starts)[index];
    result.Last = index + 1 == starts->size();
    result.End = result.Last ? m_lines.Line(result.Line).size() : (*starts)[index + 1];
    return result;
}

qint64 TLogView::RowOf(TLogPosition position) const
{
    if (position.Line >= m_lines.Count())
        return 0;
    const auto starts = m_lines.RowStarts(position.Line);
    // The last row start not after the column gives the row within the line: with starts {0, 54,
    // 108}, column 60 is in row 1 of that line.
    const auto after = std::upper_bound(starts->begin(), starts->end(), position.Column);
    return m_lines.FirstRow(position.Line) + std::max<qint64>(0, (after - starts->begin()) - 1);
}

QRect TLogView::CellRect(TLogPosition position) const
{
    const qint64 row = RowOf(position);
    qsizetype cells = 0;
    int width = 1;
    if (position.Line < m_lines.Count()) {
        const Row r = RowAt(row);
        const QStringView text = m_lines.Line(r.Line).sliced(r.Start, r.End - r.Start);
        const qsizetype column = position.Column - r.Start;
        cells = CellsBefore(text, column);
        // The cell at the end of a row or line stays 1 cell wide; a character spanning more cells,
        // such as a wide one, gets its full width.
        if (column < text.size())
            width = std::max<int>(1, int(CellsBetween(text, column, NextBoundary(text, column), cells) - cells));
    }
    const int x = LogViewMargin + int(qreal(cells) * m_cellWidth);
    const int right = LogViewMargin + int(qreal(cells + width) * m_cellWidth);
    // The y is relative to the top row of the view, so it is negative above it.
    return QRect(x, ClampToInt((row - TopRow()) * m_rowHeight), right - x, m_rowHeight);
}

TLogPosition TLogView::PositionInRow(qint64 row, qreal cell) const
{
    if (m_lines.Count() == 0)
        return {};
    const Row r = RowAt(row);
    const QStringView line = m_lines.Line(r.Line);
    qsizetype column = r.Start + ColumnNearest(line.sliced(r.Start, r.End - r.Start), cell);
    // Past the end of a wrapped row: before its last character, not at the next row's start.
    if (column == r.End && !r.Last)
        column = std::max(r.Start, PreviousBoundary(line, r.End));
    return {r.Line, column};
}

TLogPosition TLogView::PositionAt(const QPoint &point) const
{
    // A point above the view maps to the row just above the top row.
    const qint64 row = TopRow() + (point.y() < 0 ? -1 : point.y() / m_rowHeight);
    if (row >= m_lines.RowCount() && m_lines.Count() > 0)
        return {m_lines.Count() - 1, m_lines.Line(m_lines.Count() - 1).size()};
    return PositionInRow(std::max<qint64>(0, row), (point.x() - LogViewMargin) / m_cellWidth);
}

TLogPosition TLogView::CharacterAt(const QPoint &point) const
{
    const qint64 row = TopRow() + point.y() / m_rowHeight;
    if (point.x() < LogViewMargin || point.y() < 0 || row >= m_lines.RowCount())
        return {-1, 0};
    const Row r = RowAt(row);
    const qsizetype column =
        ColumnUnder(m_lines.Line(r.Line).sliced(r.Start, r.End - r.Start), (point.x() - LogViewMargin) / m_cellWidth);
    return column < 0 ? TLogPosition{-1, 0} : TLogPosition{r.Line, r.Start + column};
}

void TLogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    UpdateColumns();
}

void TLogView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateMetrics();
}

void TLogView::scrollContentsBy(int, int)
{
    // The rows are painted from the scroll bar's value, so a repaint is all scrolling needs.
    viewport()->update();
}
