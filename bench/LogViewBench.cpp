/*
 * Google Benchmark timings for TLogView, shown on an offscreen screen through ShownView, so that
 * wrapping and painting fall inside each figure. Answer and OneMegabyteLine build the input text.
 * Some benchmarks fill the log once before the loop; others build a new view in every iteration.
 * Where a loop has to clear the log or rewind the scroll bar first, that step runs between
 * PauseTiming and ResumeTiming, so only the append, scroll and paint are timed. main selects the
 * offscreen platform unless one is already set, then creates the QApplication that every widget
 * needs before any benchmark runs.
 */
#include "ShownLogView.h"
#include "app/LogView.h"
#include "log/LinkFinder.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>

namespace {

// Lines are joined with CR LF and have no break after the last one. Both %1 markers in a line take
// the same i.
QString Answer(int lines)
{
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("Registrar Abuse Contact Email: abuse%1@registrar.example  http://www.example.com/%1").arg(i);
    return text.join(QStringLiteral("\r\n"));
}

// What a hostile server may send: a megabyte without a break or a blank.
QString OneMegabyteLine()
{
    // The piece has no space, so the line cannot wrap at a blank. Truncating gives exactly 1 << 20
    // = 1,048,576 UTF-16 characters.
    const QString piece = QStringLiteral("%+abc/def:ghi.jkl@mno-pqr_stu=vwx?yz0123456789");
    QString line;
    line.reserve(1 << 20);
    while (line.size() < (1 << 20))
        line += piece;
    line.truncate(1 << 20);
    return line;
}

// A log that already holds 100,000 lines takes one more answer and scrolls to its end.
void BM_AppendAndScrollOnLargeLog(benchmark::State &state)
{
    // Set up outside the loop, so the log grows by 60 lines each iteration and later iterations
    // start from a longer log.
    ShownView shown;
    shown.view.AppendToLog(Answer(100000));
    shown.view.ScrollLogToEnd();
    const QString answer = Answer(60);
    for (auto _ : state) {
        shown.view.AppendToLog(answer);
        shown.view.ScrollLogToEnd();
        shown.view.viewport()->repaint();
    }
}
BENCHMARK(BM_AppendAndScrollOnLargeLog)->Unit(benchmark::kMillisecond);

// Filling an empty log with 100,000 lines and scrolling it for the first time.
void BM_FirstFillOf100000Lines(benchmark::State &state)
{
    const QString text = Answer(100000);
    for (auto _ : state) {
        // The view is built inside the loop, so every iteration includes showing the window and
        // waiting for it to be exposed. Iterations(2) keeps the count small.
        ShownView shown;
        shown.view.AppendToLog(text);
        shown.view.ScrollLogToEnd();
        shown.view.viewport()->repaint();
    }
}
BENCHMARK(BM_FirstFillOf100000Lines)->Unit(benchmark::kMillisecond)->Iterations(2);

// Goal: under 50 ms, painted.
void BM_AppendAnswerOf20000Lines(benchmark::State &state)
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines << QStringLiteral("Registrar Abuse Contact Email: abuse@r%1.example").arg(i, 5, 10, QLatin1Char('0'));
    const QString answer = lines.join(QStringLiteral("\r\n"));
    ShownView shown;
    for (auto _ : state) {
        // The log is emptied outside the timing, so each timed append starts from an empty log.
        state.PauseTiming();
        shown.view.Clear();
        state.ResumeTiming();
        shown.view.AppendToLog(answer);
        shown.view.viewport()->repaint();
    }
    // QString::size counts UTF-16 characters, so this counter is a character count, not memory.
    state.counters["bytes"] = double(answer.size());
}
BENCHMARK(BM_AppendAnswerOf20000Lines)->Unit(benchmark::kMillisecond);

// Goal: under 200 ms, painted.
void BM_AppendOneMegabyteLine(benchmark::State &state)
{
    const QString line = OneMegabyteLine();
    ShownView shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.view.Clear();
        state.ResumeTiming();
        shown.view.AppendToLog(line);
        shown.view.viewport()->repaint();
    }
    // Read after the loop, from the last iteration's log.
    state.counters["rows"] = shown.view.RowCount();
}
BENCHMARK(BM_AppendOneMegabyteLine)->Unit(benchmark::kMillisecond);

// Goal: under 100 ms, painted; the view shows the middle of the line.
void BM_ResizeWithOneMegabyteLine(benchmark::State &state)
{
    ShownView shown;
    shown.view.AppendToLog(OneMegabyteLine());
    // Sets the scroll value to half of RowCount before any resize is timed.
    shown.view.verticalScrollBar()->setValue(shown.view.RowCount() / 2);
    int width = 640;
    for (auto _ : state) {
        // Alternating between 517 and 640 pixels makes every resize a real change in width, which
        // a repeated equal size would not be.
        width = width == 640 ? 517 : 640;
        shown.view.resize(width, 360);
        shown.view.viewport()->repaint();
    }
}
BENCHMARK(BM_ResizeWithOneMegabyteLine)->Unit(benchmark::kMillisecond);

// Goal: under 10 ms, painted.
void BM_ScrollLogToEndOn100000WrappedLines(benchmark::State &state)
{
    ShownView shown;
    QStringList lines;
    for (int i = 0; i < 100000; ++i)
        lines << QStringLiteral("%1 Registrant Organization: Example Holdings of Registrar Abuse Contact Email "
                                "abuse@registrar.example http://www.example.com/path/to/a/page")
                     .arg(i, 6);
    // These lines are joined with LF alone, unlike Answer's CR LF.
    shown.view.AppendToLog(lines.join(QLatin1Char('\n')));
    for (auto _ : state) {
        state.PauseTiming();
        // Going back to the top untimed means every timed ScrollLogToEnd moves across the whole
        // log.
        shown.view.verticalScrollBar()->setValue(0);
        state.ResumeTiming();
        shown.view.ScrollLogToEnd();
        shown.view.viewport()->repaint();
    }
    state.counters["rows"] = shown.view.RowCount();
}
BENCHMARK(BM_ScrollLogToEndOn100000WrappedLines)->Unit(benchmark::kMillisecond);

// Link marking on 80,000 "%" or "+": linear, so milliseconds at most.
void BM_FindLinksOnLongRun(benchmark::State &state)
{
    // state.range(0) is the character code passed by Arg, '%' or '+', repeated 80,000 times.
    const QString line(80000, QChar(char16_t(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(FindLinks(line));
}
BENCHMARK(BM_FindLinksOnLongRun)->Arg('%')->Arg('+')->Unit(benchmark::kMillisecond);

} // namespace

// The QApplication must exist before RunSpecifiedBenchmarks, because each benchmark creates
// widgets.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
