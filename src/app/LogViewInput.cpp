/*
 * Turns keys, mouse clicks and the context menu into caret and selection moves on the log view,
 * and opens links on Ctrl+click. Every move goes through MoveCaret. MoveCaret clamps the position
 * to the lines, then keeps or drops the anchor, scrolls the caret into view, restarts the blink
 * and repaints. Up, down and page keys share m_goalCell, so a run of them aims at one column; any
 * other move clears it. A left press records its point and the selection before it. The release
 * opens a link only if Ctrl was held at both ends, the pointer stayed within ClickSlop, and the
 * clicked character lies outside that earlier selection.
 */
#include "app/LogView.h"

#include "log/LogWrap.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace {

// How far the pointer may move between press and release of a Ctrl+click on a link.
constexpr int ClickSlop = 4;

// Letters, digits and underscore make a word. Word moves and double-click both use this test, so
// punctuation inside an address splits it into several words.
bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

void TLogView::SetSelection(TLogPosition anchor, TLogPosition caret)
{
    // MoveCaret is called with keepAnchor true, so the anchor set here survives. MoveCaret clamps
    // only the caret, not this anchor.
    m_anchor = anchor;
    MoveCaret(caret, true);
}

QString TLogView::SelectedText() const
{
    // The defaulted <=> orders by Line, then Column, so a selection made backwards still reads
    // forwards.
    const TLogPosition from = std::min(m_anchor, m_caret);
    const TLogPosition to = std::max(m_anchor, m_caret);
    QString text;
    // Lines past the end are skipped, and columns are clamped to the line length, so a position
    // beyond the text slices nothing out of range.
    for (qsizetype line = from.Line; line <= to.Line && line < m_lines.Count(); ++line) {
        const QStringView whole = m_lines.Line(line);
        const qsizetype start = line == from.Line ? std::min(from.Column, whole.size()) : 0;
        const qsizetype end = line == to.Line ? std::min(to.Column, whole.size()) : whole.size();
        // Breaks go between lines, never after the last one: lines "hello", "ab", "xyz" from (0,2)
        // to (2,1) give "llo\nab\nx".
        if (line != from.Line)
            text += QLatin1Char('\n');
        text += whole.sliced(start, std::max<qsizetype>(0, end - start));
    }
    return text;
}

void TLogView::Copy() const
{
    // An empty selection leaves the clipboard as it was.
    if (m_anchor != m_caret)
        QApplication::clipboard()->setText(SelectedText());
}

void TLogView::SelectAll()
{
    if (m_lines.Count() == 0)
        return;
    m_anchor = TLogPosition();
    // The caret goes after the last character of the last line.
    MoveCaret({m_lines.Count() - 1, m_lines.Line(m_lines.Count() - 1).size()}, true);
}

void TLogView::MoveCaret(TLogPosition position, bool keepAnchor)
{
    // In an empty log the caret rests at (0,0), the row paintEvent draws as the caret line.
    if (m_lines.Count() == 0) {
        position = TLogPosition();
    } else {
        position.Line = std::clamp<qsizetype>(position.Line, 0, m_lines.Count() - 1);
        // The column may equal the line's size, which puts the caret after the last character.
        position.Column = std::clamp<qsizetype>(position.Column, 0, m_lines.Line(position.Line).size());
    }
    m_caret = position;
    if (!keepAnchor)
        m_anchor = position;
    // EnsureCaretVisible reads m_caret, so the caret must be stored first.
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
}

void TLogView::EnsureCaretVisible()
{
    // The scroll bar counts rows. With 10 rows in view, the bar at 100 and the caret on row 115,
    // the bar moves to 106, which puts the caret on the bottom visible row.
    const qint64 row = RowOf(m_caret);
    // The floor of 1 still scrolls to the caret when the view is shorter than one row.
    const qint64 rows = std::max(1, ViewRows());
    QScrollBar *bar = verticalScrollBar();
    if (row < bar->value())
        bar->setValue(int(row));
    else if (row >= bar->value() + rows)
        bar->setValue(int(row - rows + 1));
}

void TLogView::RestartBlink()
{
    // The caret shows at once after each move instead of possibly starting in the blink's hidden
    // half.
    m_caretShown = true;
    const int flash = QApplication::cursorFlashTime();
    // Each toggle takes half the flash time, so one on-off cycle lasts the full flash time. A
    // flash time of zero or less, or no focus, stops the blinking.
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void TLogView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    // Only the caret's cell is repainted; paintEvent skips every row outside that rectangle.
    viewport()->update(CellRect(m_caret));
}

void TLogView::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void TLogView::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    // Without focus UpdatePointer never shows the hand, so the pointer goes back to the text beam
    // here.
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->update();
}

// First skips non-word characters left of the column, then the word before them. In "foo  bar",
// column 5 gives 0.
TLogPosition TLogView::WordStart(TLogPosition position) const
{
    const QStringView line = m_lines.Line(position.Line);
    qsizetype at = position.Column;
    while (at > 0 && !IsWordChar(line[at - 1]))
        --at;
    while (at > 0 && IsWordChar(line[at - 1]))
        --at;
    return {position.Line, at};
}

// First skips the rest of the current word, then the gap after it, landing on the next word's
// start. In "foo  bar", column 1 gives 5.
TLogPosition TLogView::WordEnd(TLogPosition position) const
{
    const QStringView line = m_lines.Line(position.Line);
    qsizetype at = position.Column;
    while (at < line.size() && IsWordChar(line[at]))
        ++at;
    while (at < line.size() && !IsWordChar(line[at]))
        ++at;
    return {position.Line, at};
}

bool TLogView::MoveByKey(QKeyEvent *event)
{
    // Returning false lets the base class handle the key.
    if (m_lines.Count() == 0)
        return false;
    const TLogPosition caret = m_caret;
    const QStringView line = m_lines.Line(caret.Line);
    const qsizetype lastLine = m_lines.Count() - 1;
    const qint64 row = RowOf(caret);
    const qint64 pageRows = std::max(1, ViewRows());
    // The goal is measured only when no vertical run is going: with a margin of 4 and a cell width
    // of 8, a caret drawn at x 36 gives cell 4.
    if (m_goalCell < 0)
        m_goalCell = std::round((CellRect(caret).x() - LogViewMargin) / m_cellWidth);

    struct Move
    {
        QKeySequence::StandardKey Plain;
        QKeySequence::StandardKey Extend;
    };
    // Sets extend whenever the Select sequence matches, and reports a match for either sequence.
    const auto is = [event](Move move, bool &extend) {
        extend = event->matches(move.Extend);
        return extend || event->matches(move.Plain);
    };
    bool extend = false;
    std::optional<qint64> targetRow;
    TLogPosition target = caret;
    if (is({QKeySequence::MoveToNextChar, QKeySequence::SelectNextChar}, extend)) {
        target = caret.Column < line.size() ? TLogPosition{caret.Line, NextBoundary(line, caret.Column)}
                 : caret.Line < lastLine    ? TLogPosition{caret.Line + 1, 0}
                                            : caret;
    } else if (is({QKeySequence::MoveToPreviousChar, QKeySequence::SelectPreviousChar}, extend)) {
        target = caret.Column > 0  ? TLogPosition{caret.Line, PreviousBoundary(line, caret.Column)}
                 : caret.Line > 0 ? TLogPosition{caret.Line - 1, m_lines.Line(caret.Line - 1).size()}
                                  : caret;
    } else if (is({QKeySequence::MoveToNextWord, QKeySequence::SelectNextWord}, extend)) {
        target = caret.Column < line.size() ? WordEnd(caret)
                 : caret.Line < lastLine    ? TLogPosition{caret.Line + 1, 0}
                                            : caret;
    } else if (is({QKeySequence::MoveToPreviousWord, QKeySequence::SelectPreviousWord}, extend)) {
        target = caret.Column > 0  ? WordStart(caret)
                 : caret.Line > 0 ? TLogPosition{caret.Line - 1, m_lines.Line(caret.Line - 1).size()}
                                  : caret;
    } else if (is({QKeySequence::MoveToNextLine, QKeySequence::SelectNextLine}, extend)) {
        // Vertical moves count display rows, so up and down walk through the wrapped rows of one
        // line.
        targetRow = row + 1;
    } else if (is({QKeySequence::MoveToPreviousLine, QKeySequence::SelectPreviousLine}, extend)) {
        targetRow = row - 1;
    } else if (is({QKeySequence::MoveToNextPage, QKeySequence::SelectNextPage}, extend)) {
        targetRow = row + pageRows;
        // The view scrolls by a page too, capped at the bar's range, so the caret keeps its place
        // on screen where it can.
        verticalScrollBar()->setValue(int(std::min<qint64>(verticalScrollBar()->maximum(), verticalScrollBar()->value() + pageRows)));
    } else if (is({QKeySequence::MoveToPreviousPage, QKeySequence::SelectPreviousPage}, extend)) {
        targetRow = row - pageRows;
        verticalScrollBar()->setValue(int(std::max<qint64>(0, verticalScrollBar()->value() - pageRows)));
    } else if (is({QKeySequence::MoveToStartOfLine, QKeySequence::SelectStartOfLine}, extend)) {
        // Home goes to the start of the caret's display row, not of its whole line.
        target = {caret.Line, RowAt(row).Start};
    } else if (is({QKeySequence::MoveToEndOfLine, QKeySequence::SelectEndOfLine}, extend)) {
        // A cell far past any row's width aims at the end of the caret's display row.
        target = PositionInRow(row, 1e9);
    } else if (is({QKeySequence::MoveToStartOfDocument, QKeySequence::SelectStartOfDocument}, extend)) {
        target = TLogPosition();
    } else if (is({QKeySequence::MoveToEndOfDocument, QKeySequence::SelectEndOfDocument}, extend)) {
        target = {lastLine, m_lines.Line(lastLine).size()};
    } else {
        return false;
    }
    // The row is clamped to the document, so Down on the last row stays on that row.
    if (targetRow)
        target = PositionInRow(std::clamp<qint64>(*targetRow, 0, m_lines.RowCount() - 1), m_goalCell);
    // Vertical moves keep the goal cell for the next key; any other move clears it, so the next Up
    // or Down measures afresh.
    const qreal goal = m_goalCell;
    MoveCaret(target, extend);
    m_goalCell = targetRow ? goal : -1;
    return true;
}

void TLogView::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Copy)) {
        Copy();
    } else if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
    } else if (!MoveByKey(event)) {
        QAbstractScrollArea::keyPressEvent(event);
    }
    // Runs after every key, so pressing or releasing Ctrl switches between hand and beam without
    // moving the mouse.
    UpdatePointer(viewport()->mapFromGlobal(QCursor::pos()), event->modifiers());
}

void TLogView::keyReleaseEvent(QKeyEvent *event)
{
    QAbstractScrollArea::keyReleaseEvent(event);
    UpdatePointer(viewport()->mapFromGlobal(QCursor::pos()), event->modifiers());
}

bool TLogView::LinkAt(const QPoint &point, QString &link) const
{
    const TLogPosition under = CharacterAt(point);
    if (under.Line < 0)
        return false;
    for (const LinkSpan &span : LinksOf(under.Line)) {
        // A span covers Start up to, but not including, Start + Length.
        if (under.Column >= span.Start && under.Column < span.Start + span.Length) {
            link = m_lines.Line(under.Line).sliced(span.Start, span.Length).toString();
            return true;
        }
    }
    return false;
}

void TLogView::UpdatePointer(const QPoint &point, Qt::KeyboardModifiers modifiers)
{
    QString link;
    const bool onLink = hasFocus() && (modifiers & Qt::ControlModifier) && LinkAt(point, link);
    viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TLogView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    // Ctrl at the press only arms the link click; the release checks Ctrl again.
    m_linkClickPending = event->modifiers() & Qt::ControlModifier;
    m_pressPoint = event->position().toPoint();
    // The click moves the caret: keep the selection the link is tested against.
    m_pressAnchor = m_anchor;
    m_pressCaret = m_caret;
    m_goalCell = -1;
    // Shift extends the selection from the current anchor; a plain click collapses it at the
    // clicked point.
    MoveCaret(PositionAt(m_pressPoint), event->modifiers() & Qt::ShiftModifier);
    m_selecting = true;
}

void TLogView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint point = event->position().toPoint();
    // Dragging extends the selection only while the left button stays down after a press in this
    // view.
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        MoveCaret(PositionAt(point), true);
    UpdatePointer(point, event->modifiers());
}

void TLogView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QAbstractScrollArea::mouseReleaseEvent(event);
        return;
    }
    m_selecting = false;
    // Where the system has a primary selection, it gets the selected text on release.
    if (m_anchor != m_caret && QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText(SelectedText(), QClipboard::Selection);

    const QPoint point = event->position().toPoint();
    const bool click = m_linkClickPending && (event->modifiers() & Qt::ControlModifier)
                       && std::abs(point.x() - m_pressPoint.x()) <= ClickSlop
                       && std::abs(point.y() - m_pressPoint.y()) <= ClickSlop;
    m_linkClickPending = false;
    QString link;
    if (!click || !LinkAt(point, link))
        return;
    const TLogPosition clicked = CharacterAt(point);
    // A click inside the selection that existed before the press opens nothing. Selected link text
    // can thus be clicked without leaving the page.
    if (clicked >= std::min(m_pressAnchor, m_pressCaret) && clicked < std::max(m_pressAnchor, m_pressCaret))
        return;
    // The link is marked visited before the repaint, so it is drawn in the visited colour.
    m_visited.insert(link);
    UrlOpener(QUrl(LinkTarget(link), QUrl::TolerantMode));
    viewport()->update();
}

void TLogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const TLogPosition under = CharacterAt(event->position().toPoint());
    // A double-click off the text, or on a character that is not a word character, selects
    // nothing.
    if (under.Line < 0 || !IsWordChar(m_lines.Line(under.Line)[under.Column]))
        return;
    const QStringView line = m_lines.Line(under.Line);
    qsizetype start = under.Column;
    qsizetype end = under.Column;
    // The word grows both ways from the clicked character; the anchor goes at its start and the
    // caret after its end.
    while (start > 0 && IsWordChar(line[start - 1]))
        --start;
    while (end < line.size() && IsWordChar(line[end]))
        ++end;
    m_anchor = {under.Line, start};
    MoveCaret({under.Line, end}, true);
}

void TLogView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copy = menu.addAction(QStringLiteral("Copy"), this, [this] { Copy(); });
    // Copy is offered, but disabled, while the selection is empty.
    copy->setEnabled(m_anchor != m_caret);
    menu.addAction(QStringLiteral("Select all"), this, [this] { SelectAll(); });
    menu.exec(event->globalPos());
}
