#include "app/LogView.h"

#include "log/LinkFinder.h"
#include "log/LogText.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>

namespace {

bool FitsOneRow(const QString &text, int columns)
{
    if (text.size() > columns)
        return false;
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    return true;
}

} // namespace

std::function<void(const QUrl &)> TLogView::UrlOpener = [](const QUrl &url) { QDesktopServices::openUrl(url); };

TUriHighlighter::TUriHighlighter(TLogView *view, QTextDocument *document)
    : QSyntaxHighlighter(document)
    , m_view(view)
{
}

void TUriHighlighter::highlightBlock(const QString &text)
{
    for (const LinkSpan &link : FindLinks(text)) {
        QTextCharFormat format;
        format.setForeground(m_view->IsVisited(text.mid(link.Start, link.Length)) ? QColor(0x80, 0x00, 0x80)
                                                                                    : QColor(Qt::blue));
        format.setFontUnderline(true);
        setFormat(int(link.Start), int(link.Length), format);
    }
}

TLogView::TLogView(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setReadOnly(true);
    // Read-only, yet with a caret that the keyboard moves.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setUndoRedoEnabled(false);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);

    QFont logFont(QStringLiteral("Courier New"));
    logFont.setStyleHint(QFont::Monospace);
    logFont.setFixedPitch(true);
    logFont.setPixelSize(12);
    setFont(logFont);
    setCursorWidth(QFontMetrics(logFont).horizontalAdvance(QLatin1Char('M')));

    SynURISyn = new TUriHighlighter(this, document());
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &TLogView::HighlightCaretLine);
    setMouseTracking(true);
    HighlightCaretLine();
}

void TLogView::Clear()
{
    clear();
    m_empty = true;
}

void TLogView::AddLine(const QString &line)
{
    AddLines({line});
}

void TLogView::AppendToLog(const QString &text)
{
    AddLines(SplitLogLines(text));
}

void TLogView::AddLines(const QStringList &lines)
{
    if (lines.isEmpty())
        return;
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // One edit block: the view repaints once for the whole text.
    cursor.beginEditBlock();
    cursor.insertText((m_empty ? QString() : QStringLiteral("\n")) + lines.join(QLatin1Char('\n')));
    cursor.endEditBlock();
    m_empty = false;
}

int TLogView::LineCount() const
{
    return m_empty ? 0 : document()->blockCount();
}

QStringList TLogView::Lines() const
{
    QStringList lines;
    if (m_empty)
        return lines;
    lines.reserve(document()->blockCount());
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        lines.append(block.text());
    return lines;
}

int TLogView::RowCount() const
{
    // A line of printable ASCII that fits the width takes one row, as the view counts an
    // unlaid block: only longer lines are laid out. A block keeps its layout until it or
    // the width changes, so a long log costs little more than its newest lines.
    const QFontMetrics metrics(font());
    const int charWidth = metrics.horizontalAdvance(QLatin1Char('x'));
    const bool monospace = metrics.horizontalAdvance(QStringLiteral("iW")) == 2 * charWidth;
    const qreal width = viewport()->width() - 2 * document()->documentMargin();
    QAbstractTextDocumentLayout *layout = document()->documentLayout();
    // One column short, so that a line at the very edge is laid out and counted exactly.
    const int columns = int(width / charWidth) - 1;
    int rows = 0;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.layout()->lineCount() == 0 && !(monospace && FitsOneRow(block.text(), columns)))
            layout->blockBoundingRect(block);
        rows += std::max(1, block.layout()->lineCount());
    }
    return rows;
}

int TLogView::ViewRows() const
{
    return viewport()->height() / QFontMetrics(font()).lineSpacing();
}

int TLogView::FirstVisibleRow() const
{
    return verticalScrollBar()->value() + 1;
}

void TLogView::ScrollLogToEnd()
{
    const int rows = RowCount();
    // The scroll range follows the layout just made.
    emit document()->documentLayout()->documentSizeChanged(document()->documentLayout()->documentSize());
    verticalScrollBar()->setValue(FirstRowAtEnd(LineCount(), rows, ViewRows()) - 1);
}

void TLogView::HighlightCaretLine()
{
    QTextEdit::ExtraSelection caretLine;
    caretLine.format.setBackground(palette().color(QPalette::ToolTipBase));
    caretLine.format.setProperty(QTextFormat::FullWidthSelection, true);
    caretLine.cursor = textCursor();
    caretLine.cursor.clearSelection();
    setExtraSelections({caretLine});
}

bool TLogView::LinkAt(const QPoint &point, QTextBlock &block, qsizetype &start, qsizetype &length) const
{
    const QTextCursor cursor = cursorForPosition(point);
    block = cursor.block();
    if (!block.isValid() || !blockBoundingGeometry(block).translated(contentOffset()).contains(point))
        return false;
    // The caret position nearest the point; the character hit is the one whose cell holds the point.
    qsizetype position = cursor.positionInBlock();
    if (point.x() < cursorRect(cursor).center().x())
        --position;
    if (position < 0 || position >= block.text().size())
        return false;
    for (const LinkSpan &link : FindLinks(block.text())) {
        if (position >= link.Start && position < link.Start + link.Length) {
            start = link.Start;
            length = link.Length;
            return true;
        }
    }
    return false;
}

void TLogView::UpdatePointer(const QPoint &point, Qt::KeyboardModifiers modifiers)
{
    QTextBlock block;
    qsizetype start = 0;
    qsizetype length = 0;
    const bool onLink = hasFocus() && (modifiers & Qt::ControlModifier) && LinkAt(point, block, start, length);
    viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
}

void TLogView::mousePressEvent(QMouseEvent *event)
{
    m_linkClickPending = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier);
    m_pressPoint = event->position().toPoint();
    // The click moves the caret: keep the selection it is tested against.
    m_pressSelection = textCursor();
    QPlainTextEdit::mousePressEvent(event);
}

void TLogView::mouseReleaseEvent(QMouseEvent *event)
{
    const QTextCursor &selection = m_pressSelection;
    QPlainTextEdit::mouseReleaseEvent(event);
    const QPoint point = event->position().toPoint();
    const bool click = m_linkClickPending && event->button() == Qt::LeftButton
                       && (event->modifiers() & Qt::ControlModifier) && std::abs(point.x() - m_pressPoint.x()) <= 4
                       && std::abs(point.y() - m_pressPoint.y()) <= 4;
    m_linkClickPending = false;
    QTextBlock block;
    qsizetype start = 0;
    qsizetype length = 0;
    if (!click || !LinkAt(point, block, start, length))
        return;
    const int position = block.position() + int(start);
    if (selection.hasSelection() && position >= selection.selectionStart() && position < selection.selectionEnd())
        return;
    const QString link = block.text().mid(start, length);
    m_visited.insert(link);
    UrlOpener(QUrl(LinkTarget(link), QUrl::TolerantMode));
    SynURISyn->rehighlightBlock(block);
}

void TLogView::mouseMoveEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseMoveEvent(event);
    UpdatePointer(event->position().toPoint(), event->modifiers());
}

void TLogView::keyPressEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyPressEvent(event);
    UpdatePointer(viewport()->mapFromGlobal(QCursor::pos()), event->modifiers());
}

void TLogView::keyReleaseEvent(QKeyEvent *event)
{
    QPlainTextEdit::keyReleaseEvent(event);
    UpdatePointer(viewport()->mapFromGlobal(QCursor::pos()), event->modifiers());
}

void TLogView::focusOutEvent(QFocusEvent *event)
{
    QPlainTextEdit::focusOutEvent(event);
    viewport()->setCursor(Qt::IBeamCursor);
}
