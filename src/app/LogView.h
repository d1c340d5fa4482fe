#pragma once

#include "log/LinkFinder.h"
#include "log/LogLines.h"
#include "log/LogSink.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QHash>
#include <QSet>
#include <QUrl>

#include <functional>

// Left and right of the text, as a text edit keeps its document margin.
inline constexpr int LogViewMargin = 4;

// A place in the log: a line and a character offset in it, both from 0.
struct TLogPosition
{
    qsizetype Line = 0;
    qsizetype Column = 0;

    auto operator<=>(const TLogPosition &) const = default;
};

// The read-only, word-wrapping log. It keeps its lines itself and paints only the
// rows in view, character by character in a monospace grid: a text layout engine
// lays a whole line out at once, and a hostile server's megabyte without a break
// would stall the window. Ctrl+click opens the link under the pointer.
class TLogView : public QAbstractScrollArea, public LogSink
{
public:
    explicit TLogView(QWidget *parent = nullptr);

    void Clear() override;
    void AddLine(const QString &line) override;
    void AppendToLog(const QString &text) override;
    void ScrollLogToEnd() override;

    int LineCount() const;
    QStringList Lines() const;
    // Display rows after word wrapping, and rows that fit in the view.
    int RowCount() const;
    int ViewRows() const;
    int FirstVisibleRow() const;

    // The selection runs from the anchor to the caret; both stay put while lines are
    // added or the view scrolls.
    TLogPosition Caret() const { return m_caret; }
    TLogPosition Anchor() const { return m_anchor; }
    void SetSelection(TLogPosition anchor, TLogPosition caret);
    QString SelectedText() const;
    void Copy() const;
    void SelectAll();
    // Where a character's cells are drawn, in viewport coordinates.
    QRect CellRect(TLogPosition position) const;

    bool IsVisited(const QString &link) const { return m_visited.contains(link); }

    // Hands an address to the desktop; tests put a recorder here.
    static std::function<void(const QUrl &)> UrlOpener;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void timerEvent(QTimerEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    struct Row
    {
        qsizetype Line = 0;
        qsizetype Start = 0;
        qsizetype End = 0;
        bool Last = true;
    };

    // Geometry (LogView.cpp), painting (LogViewPaint.cpp).
    void UpdateMetrics();
    void UpdateColumns();
    void UpdateScrollRange();
    qint64 TopRow() const;
    Row RowAt(qint64 row) const;
    qint64 RowOf(TLogPosition position) const;
    TLogPosition PositionAt(const QPoint &point) const;
    TLogPosition PositionInRow(qint64 row, qreal cell) const;
    // The character under a point of the text area, or Line -1.
    TLogPosition CharacterAt(const QPoint &point) const;
    QList<LinkSpan> LinksOf(qsizetype line) const;
    bool FitsGrid(char32_t c) const;
    void PaintRow(QPainter &painter, int y, const Row &row, const QList<LinkSpan> &links) const;
    void PaintCaret(QPainter &painter) const;

    // Caret, keys, mouse and links (LogViewInput.cpp).
    void MoveCaret(TLogPosition position, bool keepAnchor);
    void EnsureCaretVisible();
    void RestartBlink();
    bool MoveByKey(QKeyEvent *event);
    TLogPosition WordStart(TLogPosition position) const;
    TLogPosition WordEnd(TLogPosition position) const;
    bool LinkAt(const QPoint &point, QString &link) const;
    void UpdatePointer(const QPoint &point, Qt::KeyboardModifiers modifiers);

    LogLines m_lines;
    TLogPosition m_caret;
    TLogPosition m_anchor;
    // The cell up and down keys aim for, kept over a run of them.
    qreal m_goalCell = -1;

    QFont m_linkFont;
    qreal m_cellWidth = 1;
    int m_rowHeight = 1;
    int m_ascent = 0;
    mutable QHash<char32_t, bool> m_fitsGrid;
    // Links of the last few long lines painted; short lines are cheap to scan again.
    mutable QHash<qsizetype, QList<LinkSpan>> m_longLineLinks;

    QBasicTimer m_blink;
    bool m_caretShown = true;
    bool m_selecting = false;
    QSet<QString> m_visited;
    bool m_linkClickPending = false;
    QPoint m_pressPoint;
    TLogPosition m_pressAnchor;
    TLogPosition m_pressCaret;
};
