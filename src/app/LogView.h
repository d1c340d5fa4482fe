#pragma once

#include "log/LogSink.h"

#include <QPlainTextEdit>
#include <QSet>
#include <QSyntaxHighlighter>
#include <QUrl>

#include <functional>

class TLogView;

// Marks links in the log: blue and underlined, purple once opened in this run.
class TUriHighlighter : public QSyntaxHighlighter
{
public:
    TUriHighlighter(TLogView *view, QTextDocument *document);

protected:
    void highlightBlock(const QString &text) override;

private:
    TLogView *m_view;
};

// The read-only, word-wrapping log. Ctrl+click opens the link under the pointer.
class TLogView : public QPlainTextEdit, public LogSink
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

    bool IsVisited(const QString &link) const { return m_visited.contains(link); }

    // Hands an address to the desktop; tests put a recorder here.
    static std::function<void(const QUrl &)> UrlOpener;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void AddLines(const QStringList &lines);
    void HighlightCaretLine();
    // The link under a point of the viewport, as its block and span; false if none.
    bool LinkAt(const QPoint &point, QTextBlock &block, qsizetype &start, qsizetype &length) const;
    void UpdatePointer(const QPoint &point, Qt::KeyboardModifiers modifiers);

    TUriHighlighter *SynURISyn;
    QSet<QString> m_visited;
    bool m_empty = true;
    bool m_linkClickPending = false;
    QPoint m_pressPoint;
    QTextCursor m_pressSelection;
};
