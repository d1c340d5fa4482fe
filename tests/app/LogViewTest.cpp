#include "app/LogView.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>

namespace {

class LogViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        View.resize(400, 300);
        View.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
        Opened.clear();
        TLogView::UrlOpener = [this](const QUrl &url) { Opened << url.toString(); };
    }

    // Resizes the view to hold exactly `rows` rows of text.
    void FitRows(int rows)
    {
        const int lineSpacing = QFontMetrics(View.font()).lineSpacing();
        const int frame = View.height() - View.viewport()->height();
        View.resize(View.width(), rows * lineSpacing + frame);
        QCoreApplication::processEvents();
        ASSERT_EQ(View.ViewRows(), rows);
    }

    QPoint PointOf(int line, int column)
    {
        QTextCursor cursor(View.document()->findBlockByNumber(line));
        cursor.setPosition(cursor.block().position() + column);
        return View.cursorRect(cursor).center() + QPoint(3, 0);
    }

    TLogView View;
    QStringList Opened;
};

TEST_F(LogViewTest, AppendsLinesAndClears)
{
    View.AppendToLog(QStringLiteral("a\r\nb"));
    View.AppendToLog(QString());
    View.AddLine(QString());
    View.AppendToLog(QStringLiteral("c\n"));
    EXPECT_EQ(View.Lines(), (QStringList{"a", "b", "", "c"}));
    View.Clear();
    EXPECT_EQ(View.LineCount(), 0);
    EXPECT_TRUE(View.Lines().isEmpty());
    View.AddLine(QString());
    EXPECT_EQ(View.Lines(), QStringList{QString()});
}

TEST_F(LogViewTest, ScrollsToTheEnd)
{
    FitRows(20);
    for (int i = 0; i < 5; ++i)
        View.AddLine(QStringLiteral("short"));
    View.ScrollLogToEnd();
    EXPECT_EQ(View.FirstVisibleRow(), 1);

    View.Clear();
    QStringList lines;
    for (int i = 1; i <= 100; ++i)
        lines << QStringLiteral("line %1").arg(i);
    View.AppendToLog(lines.join(QLatin1Char('\n')));
    const QTextCursor caret = View.textCursor();
    View.ScrollLogToEnd();
    EXPECT_EQ(View.FirstVisibleRow(), 81);
    EXPECT_EQ(View.textCursor(), caret);
}

TEST_F(LogViewTest, WrappedLogStopsShortOfTheEnd)
{
    FitRows(20);
    // Half of 100 lines wrap into two rows: 150 rows.
    const int columns = View.viewport()->width() / QFontMetrics(View.font()).horizontalAdvance(QLatin1Char('x'));
    const QString twoRows(columns + 5, QLatin1Char('x'));
    QStringList lines;
    for (int i = 0; i < 100; ++i)
        lines << (i % 2 ? twoRows : QStringLiteral("short"));
    View.AppendToLog(lines.join(QLatin1Char('\n')));
    View.ScrollLogToEnd();
    ASSERT_EQ(View.RowCount(), 150);
    EXPECT_EQ(View.FirstVisibleRow(), 100);
}

TEST_F(LogViewTest, CtrlClickOpensLinks)
{
    View.AppendToLog(QStringLiteral("Web: www.example.com\nMail abuse@example.net\nplain text"));
    View.setFocus();

    QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(0, 8));
    EXPECT_TRUE(Opened.isEmpty()) << "a plain click only places the caret";

    QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 8));
    QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(1, 8));
    QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(2, 3));
    EXPECT_EQ(Opened, (QStringList{"http://www.example.com", "mailto:abuse@example.net"}));
    EXPECT_TRUE(View.IsVisited(QStringLiteral("www.example.com")));

    // Not inside the selection.
    Opened.clear();
    QTextCursor selection(View.document());
    selection.setPosition(0);
    selection.setPosition(20, QTextCursor::KeepAnchor);
    View.setTextCursor(selection);
    QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 8));
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(LogViewTest, DraggedCtrlClickOpensNothing)
{
    View.AppendToLog(QStringLiteral("http://example.com/a/long/path/to/drag/over"));
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 4));
    QTest::mouseRelease(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 4) + QPoint(5, 0));
    EXPECT_TRUE(Opened.isEmpty());
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 4));
    QTest::mouseRelease(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 4) + QPoint(4, 4));
    EXPECT_EQ(Opened, QStringList{"http://example.com/a/long/path/to/drag/over"});
}

} // namespace
