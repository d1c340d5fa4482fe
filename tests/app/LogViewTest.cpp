/*
 * Drives a shown TLogView through its public calls and through real mouse and key events. It
 * checks the stored lines, row wrapping, scrolling, caret and selection, link opening, painted
 * colours and pointer shape. The fixture shows the view and waits until it is exposed, so that
 * sizes and grabbed pixels are real. It also replaces TLogView::UrlOpener with a hook that records
 * each opened URL in Opened instead of launching it. Row expectations rely on FitRows, which sizes
 * the view to a whole number of rows, and clicks target character cells through PointOf.
 */
#include "app/LogView.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QScrollBar>
#include <QTest>

namespace {

class LogViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        View.resize(400, 300);
        View.show();
        // Until the window is exposed the viewport has no real size, so row counts and painted
        // pixels could not be checked.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&View));
        Opened.clear();
        // UrlOpener is static, so each SetUp points it at the current fixture and starts with an
        // empty record.
        TLogView::UrlOpener = [this](const QUrl &url) { Opened << url.toString(); };
    }

    // Resizes the view to hold exactly `rows` rows of text.
    void FitRows(int rows)
    {
        const int lineSpacing = QFontMetrics(View.font()).lineSpacing();
        // The frame is whatever the widget's height adds beyond the viewport. For example, a line
        // spacing of 16, a frame of 4 and 20 rows give a height of 324.
        const int frame = View.height() - View.viewport()->height();
        View.resize(View.width(), rows * lineSpacing + frame);
        // Processing events lets the resize reach the view before its row count is checked.
        QCoreApplication::processEvents();
        ASSERT_EQ(View.ViewRows(), rows);
    }

    // Aiming at a cell's centre keeps the hit well inside the intended character.
    QPoint PointOf(int line, int column) { return View.CellRect({line, column}).center(); }

    TLogView View;
    QStringList Opened;
};

TEST_F(LogViewTest, AppendsLinesAndClears)
{
    View.AppendToLog(QStringLiteral("a\r\nb"));
    View.AppendToLog(QString());
    View.AddLine(QString());
    View.AppendToLog(QStringLiteral("c\n"));
    // "a\r\nb" gives two lines and an empty append adds nothing. AddLine adds an empty line, and a
    // trailing newline leaves no empty last line, so four lines are expected.
    EXPECT_EQ(View.Lines(), (QStringList{"a", "b", "", "c"}));
    View.Clear();
    EXPECT_EQ(View.LineCount(), 0);
    EXPECT_TRUE(View.Lines().isEmpty());
    // After Clear, an empty line still counts as one line.
    View.AddLine(QString());
    EXPECT_EQ(View.Lines(), QStringList{QString()});
}

TEST_F(LogViewTest, ScrollsToTheEnd)
{
    FitRows(20);
    for (int i = 0; i < 5; ++i)
        View.AddLine(QStringLiteral("short"));
    View.ScrollLogToEnd();
    // The expectations read FirstVisibleRow as 1-based: five short lines fit in twenty rows, so
    // row 1 stays first.
    EXPECT_EQ(View.FirstVisibleRow(), 1);

    View.Clear();
    QStringList lines;
    for (int i = 1; i <= 100; ++i)
        lines << QStringLiteral("line %1").arg(i);
    View.AppendToLog(lines.join(QLatin1Char('\n')));
    const TLogPosition caret = View.Caret();
    View.ScrollLogToEnd();
    EXPECT_EQ(View.FirstVisibleRow(), 81);
    // Scrolling must leave the caret where it was.
    EXPECT_EQ(View.Caret(), caret);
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
    // Fifty short lines plus fifty lines of two rows each make 150 rows.
    ASSERT_EQ(View.RowCount(), 150);
    // The expected first row is 100, not the 131 that the last twenty of 150 rows would give.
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
    // The selection covers the whole link, so a Ctrl+click inside it is expected to open nothing.
    View.SetSelection({0, 0}, {0, 20});
    QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 8));
    EXPECT_TRUE(Opened.isEmpty());
}

TEST_F(LogViewTest, DraggedCtrlClickOpensNothing)
{
    View.AppendToLog(QStringLiteral("http://example.com/a/long/path/to/drag/over"));
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 4));
    // A 5-pixel horizontal move between press and release counts as a drag and opens nothing. The
    // 4-by-4 move below still counts as a click.
    QTest::mouseRelease(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 4) + QPoint(5, 0));
    EXPECT_TRUE(Opened.isEmpty());
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 4));
    QTest::mouseRelease(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(0, 4) + QPoint(4, 4));
    EXPECT_EQ(Opened, QStringList{"http://example.com/a/long/path/to/drag/over"});
}

// Colours of a row as painted: which of the given colours occur in it.
QSet<QRgb> ColoursInRow(TLogView &view, int row)
{
    // Grabbing the viewport gives the pixels as painted. RGB32 and the mask drop alpha, so colours
    // compare as plain RGB values.
    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int height = QFontMetrics(view.font()).lineSpacing();
    QSet<QRgb> colours;
    // A row spans one line spacing, starting at row times that spacing from the viewport's top,
    // clipped to the image.
    for (int y = row * height; y < (row + 1) * height && y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y) & 0xFFFFFF);
    return colours;
}

TEST_F(LogViewTest, PaintsCaretLineLinksAndVisitedLinks)
{
    View.AppendToLog(QStringLiteral("first line\nWeb: www.example.com\nplain"));
    // The caret line is expected in the ToolTipBase colour, other rows on Base, links in blue and
    // visited links in purple.
    const QRgb caretLine = View.palette().color(QPalette::ToolTipBase).rgb() & 0xFFFFFF;
    const QRgb base = View.palette().color(QPalette::Base).rgb() & 0xFFFFFF;
    const QRgb blue = 0x0000FF;
    const QRgb purple = 0x800080;
    EXPECT_TRUE(ColoursInRow(View, 0).contains(caretLine));
    EXPECT_FALSE(ColoursInRow(View, 1).contains(caretLine));
    EXPECT_TRUE(ColoursInRow(View, 1).contains(base));
    EXPECT_TRUE(ColoursInRow(View, 1).contains(blue));
    EXPECT_FALSE(ColoursInRow(View, 1).contains(purple));

    View.setFocus();
    QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::ControlModifier, PointOf(1, 8));
    ASSERT_EQ(Opened.size(), 1);
    // After being opened the link counts as visited and is painted purple in place of blue.
    EXPECT_TRUE(ColoursInRow(View, 1).contains(purple));
    EXPECT_FALSE(ColoursInRow(View, 1).contains(blue));
    // The click put the caret, and with it the caret line, on the link's line.
    EXPECT_TRUE(ColoursInRow(View, 1).contains(caretLine));
    EXPECT_FALSE(ColoursInRow(View, 0).contains(caretLine));
}

TEST_F(LogViewTest, AddingAndScrollingLeaveCaretAndSelectionWhereTheyAre)
{
    FitRows(5);
    View.AppendToLog(QStringLiteral("one\ntwo\nthree"));
    // Appending to an empty log leaves the caret at the start.
    EXPECT_EQ(View.Caret(), (TLogPosition{0, 0}));

    View.SetSelection({1, 1}, {2, 3});
    for (int i = 0; i < 50; ++i)
        View.AppendToLog(QStringLiteral("more\r\nand more"));
    View.ScrollLogToEnd();
    // With five rows over 103 lines, 103 - 5 + 1 = 99 is the first visible row.
    EXPECT_EQ(View.FirstVisibleRow(), 99);
    EXPECT_EQ(View.Anchor(), (TLogPosition{1, 1}));
    EXPECT_EQ(View.Caret(), (TLogPosition{2, 3}));
    // From (1,1) to (2,3) the selection is "wo" of "two", a line break, and "thr" of "three".
    EXPECT_EQ(View.SelectedText(), QStringLiteral("wo\nthr"));

    View.Clear();
    View.AppendToLog(QStringLiteral("after\nclearing"));
    View.ScrollLogToEnd();
    // Clear resets caret and anchor, which adding lines alone never moves.
    EXPECT_EQ(View.Caret(), (TLogPosition{0, 0}));
    EXPECT_EQ(View.Anchor(), (TLogPosition{0, 0}));
}

TEST_F(LogViewTest, KeysMoveTheCaretAndCopySelectedText)
{
    View.AppendToLog(QStringLiteral("alpha beta\ngamma"));
    View.setFocus();
    // Right at the end of a line moves to the next line, and Left moves back. Down clamps column
    // 10 to 5 on "gamma", yet Up returns to 10, so the wanted column outlives the clamp.
    // Ctrl+Right stops at the start of "beta", and Ctrl+End goes to the end of the last line.
    const struct
    {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        TLogPosition caret;
    } steps[] = {
        {Qt::Key_Right, Qt::NoModifier, {0, 1}},     {Qt::Key_End, Qt::NoModifier, {0, 10}},
        {Qt::Key_Right, Qt::NoModifier, {1, 0}},     {Qt::Key_Left, Qt::NoModifier, {0, 10}},
        {Qt::Key_Down, Qt::NoModifier, {1, 5}},      {Qt::Key_Up, Qt::NoModifier, {0, 10}},
        {Qt::Key_Home, Qt::NoModifier, {0, 0}},      {Qt::Key_Right, Qt::ControlModifier, {0, 6}},
        {Qt::Key_Down, Qt::ShiftModifier, {1, 5}},   {Qt::Key_End, Qt::ControlModifier, {1, 5}},
    };
    for (const auto &step : steps) {
        QTest::keyClick(&View, step.key, step.modifiers);
        // The key sequence names the step that failed.
        EXPECT_EQ(View.Caret(), step.caret) << QKeySequence(step.key | step.modifiers).toString().toStdString();
    }

    // The selection from (0,6) to (1,2) covers "beta", the line break and "ga".
    View.SetSelection({0, 6}, {1, 2});
    QTest::keyClick(&View, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("beta\nga"));
    // Ctrl+A selects every line.
    QTest::keyClick(&View, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(View.SelectedText(), QStringLiteral("alpha beta\ngamma"));

    // Dragging selects.
    QTest::mousePress(View.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(0, 0) - QPoint(2, 0));
    // The move is built by hand so that it carries LeftButton as a held button, as a drag does.
    // Pressing left of column 0's centre and releasing right of column 4's centre selects columns
    // 0 to 4, "alpha".
    QMouseEvent move(QEvent::MouseMove, PointOf(0, 4) + QPoint(4, 0), View.viewport()->mapToGlobal(PointOf(0, 4)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(View.viewport(), &move);
    QTest::mouseRelease(View.viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(0, 4) + QPoint(4, 0));
    EXPECT_EQ(View.SelectedText(), QStringLiteral("alpha"));
}

TEST_F(LogViewTest, PointerIsAHandOverLinksWhileCtrlIsHeld)
{
    View.AppendToLog(QStringLiteral("see http://example.com/ now"));
    View.setFocus();
    // Only the point over the link with Ctrl held should show a hand. Column 1 is in "see", and
    // column 30 is past the end of the 27-character line.
    const struct
    {
        QPoint point;
        Qt::KeyboardModifiers modifiers;
        Qt::CursorShape shape;
    } cases[] = {
        {PointOf(0, 6), Qt::ControlModifier, Qt::PointingHandCursor},
        {PointOf(0, 6), Qt::NoModifier, Qt::IBeamCursor},
        {PointOf(0, 1), Qt::ControlModifier, Qt::IBeamCursor},
        {PointOf(0, 30), Qt::ControlModifier, Qt::IBeamCursor},
    };
    for (const auto &c : cases) {
        // The moves hold no button, so they only hover.
        QMouseEvent move(QEvent::MouseMove, c.point, View.viewport()->mapToGlobal(c.point), Qt::NoButton,
                         Qt::NoButton, c.modifiers);
        QCoreApplication::sendEvent(View.viewport(), &move);
        EXPECT_EQ(View.viewport()->cursor().shape(), c.shape) << c.point.x() << " " << int(c.modifiers);
    }
}

// A hostile server's megabyte without a break: shown wrapped, kept exactly, its link
// at the very end found and opened.
TEST_F(LogViewTest, MegabyteLineWithoutBreaks)
{
    FitRows(10);
    // columns is how many characters fit across the viewport between the two LogViewMargin
    // margins, measured with 'M'.
    const int columns = int((View.viewport()->width() - 2 * LogViewMargin)
                            / QFontMetricsF(View.font()).horizontalAdvance(QLatin1Char('M')));
    const QString link = QStringLiteral(" http://example.com/end");
    // The line is 2^20 '%' signs followed by the link, with no line break anywhere.
    const QString line = QString(1 << 20, QLatin1Char('%')) + link;
    View.AppendToLog(QStringLiteral("before\n") + line + QStringLiteral("\nafter"));
    EXPECT_EQ(View.Lines(), (QStringList{"before", line, "after"}));
    // Full rows of "%", then the link on the last of them if it fits, else on a row of its own.
    const int percentRows = ((1 << 20) + columns - 1) / columns;
    const int lastRow = (1 << 20) - (percentRows - 1) * columns;
    EXPECT_EQ(View.RowCount(), 1 + percentRows + (lastRow + link.size() <= columns ? 0 : 1) + 1);

    View.setFocus();
    // Ctrl+End scrolls to the bottom. The link ends within the last ten rows, so its cell must
    // then lie inside the viewport.
    QTest::keyClick(&View, Qt::Key_End, Qt::ControlModifier);
    // Three characters before the end of the line lies inside "end" of the link.
    const int lastColumn = int(line.size()) - 3;
    const QRect cell = View.CellRect({1, lastColumn});
    ASSERT_TRUE(View.viewport()->rect().contains(cell)) << cell.y();
    QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
    EXPECT_EQ(Opened, QStringList{"http://example.com/end"});

    // Narrower: rewrapped, the text at the top stays in view.
    View.resize(View.width() - 100, View.height());
    QCoreApplication::processEvents();
    // Fewer columns per row must give more rows than the old width did, while the stored line
    // stays unchanged.
    EXPECT_GT(View.RowCount(), 1 + (1 << 20) / columns + 2);
    EXPECT_EQ(View.Lines()[1], line);
}

} // namespace
