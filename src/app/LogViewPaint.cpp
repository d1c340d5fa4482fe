/*
 * Paints the log view. paintEvent walks display rows from the top row through the damaged
 * rectangle, fetching each line's links once. PaintRow draws the caret-line band, the selection
 * and the characters, placed by cell count. Runs of characters with the same colour and underline
 * that fit the grid exactly go out in one drawText call. PaintCaret draws a block caret over
 * everything. Two mutable caches let const painting remember answers: the links of long lines and
 * whether a character fits the grid.
 */
#include "app/LogView.h"

#include "log/LogWrap.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

// Lines at least this long keep their links between paints.
constexpr qsizetype LongLine = 4096;
// When the cache is full it is emptied whole; the ninth long line then starts it again.
constexpr qsizetype LongLinesKept = 8;

} // namespace

QList<LinkSpan> TLogView::LinksOf(qsizetype line) const
{
    const QStringView text = m_lines.Line(line);
    // Short lines are scanned afresh on every call.
    if (text.size() < LongLine)
        return FindLinks(text);
    const auto kept = m_longLineLinks.constFind(line);
    if (kept != m_longLineLinks.constEnd())
        return *kept;
    if (m_longLineLinks.size() >= LongLinesKept)
        m_longLineLinks.clear();
    return m_longLineLinks.insert(line, FindLinks(text)).value();
}

bool TLogView::FitsGrid(char32_t c) const
{
    // Printable ASCII is taken to fit the grid without measuring.
    if (c > 0x20 && c < 0x7F)
        return true;
    const auto known = m_fitsGrid.constFind(c);
    if (known != m_fitsGrid.constEnd())
        return *known;
    // A character the log font draws at exactly one cell can join a run of text;
    // anything else (a fallback font's glyph, a wide character) is drawn on its own.
    const QFontMetricsF metrics(font());
    // A character fits only if it takes one cell, the font has its glyph, and its advance is
    // within 0.01 pixel of the cell width. Each answer is stored per character.
    const bool fits = CellsOf(c) == 1 && metrics.inFontUcs4(c)
                      && qAbs(metrics.horizontalAdvance(QString::fromUcs4(&c, 1)) - m_cellWidth) < 0.01;
    m_fitsGrid.insert(c, fits);
    return fits;
}

void TLogView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().base());
    const int height = viewport()->height();
    if (m_lines.Count() == 0) {
        // The empty log still shows its first line as the caret line.
        painter.fillRect(QRect(0, 0, viewport()->width(), m_rowHeight), palette().toolTipBase());
        PaintCaret(painter);
        return;
    }
    qint64 row = TopRow();
    qsizetype line = -1;
    QList<LinkSpan> links;
    // Only the rows in the damaged part: a blinking caret repaints one cell.
    for (int y = 0; y < height && row < m_lines.RowCount(); y += m_rowHeight, ++row) {
        // The row counter still advances past skipped rows, so row indices stay matched to y.
        if (y + m_rowHeight <= event->rect().top() || y > event->rect().bottom())
            continue;
        const Row r = RowAt(row);
        // Wrapped rows of one line reuse its links.
        if (r.Line != line) {
            line = r.Line;
            links = LinksOf(line);
        }
        PaintRow(painter, y, r, links);
    }
    // The caret is painted last, over the rows.
    PaintCaret(painter);
}

void TLogView::PaintRow(QPainter &painter, int y, const Row &row, const QList<LinkSpan> &links) const
{
    const QStringView line = m_lines.Line(row.Line);
    const QStringView text = line.sliced(row.Start, row.End - row.Start);
    const int width = viewport()->width();
    // Every wrapped row of the caret's line gets the band, not just the caret's row.
    if (row.Line == m_caret.Line)
        painter.fillRect(QRect(0, y, width, m_rowHeight), palette().toolTipBase());

    // The selection's part of this row, as offsets in the line.
    const TLogPosition from = std::min(m_anchor, m_caret);
    const TLogPosition to = std::max(m_anchor, m_caret);
    qsizetype selectedFrom = 0;
    qsizetype selectedTo = 0;
    if (from != to && from.Line <= row.Line && row.Line <= to.Line) {
        selectedFrom = from.Line == row.Line ? from.Column : 0;
        // A selection that goes on to the next line takes the line break along.
        selectedTo = to.Line == row.Line ? to.Column : line.size() + 1;
    }
    // The last row of a line may reach End + 1, so a selected line break shows as one extra cell.
    // For "abc" selected from column 1 into the next line, selectedTo is 4, rowTo is 4, and the
    // fill ends one cell past "c".
    const qsizetype rowFrom = std::clamp(selectedFrom, row.Start, row.End);
    const qsizetype rowTo = std::clamp(selectedTo, row.Start, row.Last ? row.End + 1 : row.End);
    if (rowFrom < rowTo) {
        // Edges come from the cells before an offset, so wide characters count all their cells.
        const qreal left = LogViewMargin + qreal(CellsBefore(text, rowFrom - row.Start)) * m_cellWidth;
        const qreal right = LogViewMargin + qreal(CellsBefore(text, rowTo - row.Start) + (rowTo > row.End ? 1 : 0)) * m_cellWidth;
        painter.fillRect(QRectF(left, y, right - left, m_rowHeight), palette().highlight());
    }

    // Runs of characters with the same look that sit exactly on the grid are drawn at once.
    QString run;
    qreal runX = 0;
    QColor runColor;
    bool runUnderlined = false;
    const auto flush = [&] {
        if (run.isEmpty())
            return;
        painter.setFont(runUnderlined ? m_linkFont : font());
        painter.setPen(runColor);
        painter.drawText(QPointF(runX, y + m_ascent), run);
        run.clear();
    };

    // The iterator only moves forward along the row, passing links that end at or before the
    // current offset.
    auto link = links.cbegin();
    bool linkVisited = false;
    const auto lookAtLink = [&] {
        // Whether a link is visited is looked up once per link, not once per character.
        linkVisited = link != links.cend() && IsVisited(line.sliced(link->Start, link->Length).toString());
    };
    lookAtLink();
    qsizetype cells = 0;
    for (qsizetype at = 0; at < text.size();) {
        const qreal x = LogViewMargin + qreal(cells) * m_cellWidth;
        // Drawing stops past the viewport's right edge, so the rest of a long row costs nothing.
        if (x > width)
            break;
        const qsizetype next = NextBoundary(text, at);
        const qsizetype offset = row.Start + at;
        while (link != links.cend() && link->Start + link->Length <= offset) {
            ++link;
            lookAtLink();
        }
        // Together with the loop above, this means the link starts at or before the offset and
        // ends after it.
        const bool inLink = link != links.cend() && link->Start <= offset;
        const bool selected = offset >= selectedFrom && offset < selectedTo;
        const QColor color = selected  ? palette().highlightedText().color()
                             : !inLink ? palette().text().color()
                             : linkVisited ? QColor(0x80, 0x00, 0x80)
                                           : QColor(Qt::blue);
        const QStringView character = text.sliced(at, next - at);
        const char32_t first = character.size() > 1 && character[0].isHighSurrogate()
                                   ? QChar::surrogateToUcs4(character[0], character[1])
                                   : character[0].unicode();
        // The character counts as single only when it is exactly one code point; a character that
        // carries marks is drawn on its own.
        const bool single = character.size() == (QChar::requiresSurrogates(first) ? 2 : 1);
        // Spaces and control characters take their cells and draw nothing.
        const bool blank = first <= 0x20 || (first >= 0x7F && first < 0xA0);
        const bool onGrid = single && FitsGrid(first);
        // A blank, an off-grid character or a change of look ends the current run.
        if (blank || !onGrid || color != runColor || inLink != runUnderlined)
            flush();
        if (!blank) {
            if (run.isEmpty()) {
                runX = x;
                runColor = color;
                runUnderlined = inLink;
            }
            run.append(character);
            // An off-grid character is drawn alone at its own cell, so its width cannot push later
            // characters off the grid.
            if (!onGrid)
                flush();
        }
        cells = CellsBetween(text, at, next, cells);
        at = next;
    }
    flush();
}

void TLogView::PaintCaret(QPainter &painter) const
{
    if (!hasFocus() || !m_caretShown)
        return;
    // A block in the text colour; the character is then redrawn in the base colour, clipped to the
    // cell, so it shows inverted.
    const QRect cell = CellRect(m_caret);
    painter.fillRect(cell, palette().text());
    // In an empty log the caret's line does not exist, so only the block is drawn.
    if (m_caret.Line >= m_lines.Count())
        return;
    const QStringView line = m_lines.Line(m_caret.Line);
    if (m_caret.Column >= line.size())
        return;
    const QStringView character = line.sliced(m_caret.Column, NextBoundary(line, m_caret.Column) - m_caret.Column);
    // Over a space or control character only the block shows.
    if (character[0].unicode() <= 0x20)
        return;
    painter.save();
    painter.setClipRect(cell);
    painter.setFont(font());
    painter.setPen(palette().base().color());
    painter.drawText(QPointF(cell.x(), cell.y() + m_ascent), character.toString());
    painter.restore();
}
