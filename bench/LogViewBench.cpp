#include "app/LogView.h"

#include <benchmark/benchmark.h>

#include <QApplication>

namespace {

QString Answer(int lines)
{
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("Registrar Abuse Contact Email: abuse%1@registrar.example  http://www.example.com/%1").arg(i);
    return text.join(QStringLiteral("\r\n"));
}

// A log that already holds 100,000 lines takes one more answer and scrolls to its end.
void BM_AppendAndScrollOnLargeLog(benchmark::State &state)
{
    TLogView view;
    view.resize(640, 360);
    view.show();
    view.AppendToLog(Answer(100000));
    view.ScrollLogToEnd();
    const QString answer = Answer(60);
    for (auto _ : state) {
        view.AppendToLog(answer);
        view.ScrollLogToEnd();
    }
}
BENCHMARK(BM_AppendAndScrollOnLargeLog)->Unit(benchmark::kMillisecond);

// Filling an empty log with 100,000 lines and scrolling it for the first time.
void BM_FirstFillOf100000Lines(benchmark::State &state)
{
    const QString text = Answer(100000);
    for (auto _ : state) {
        TLogView view;
        view.resize(640, 360);
        view.show();
        view.AppendToLog(text);
        view.ScrollLogToEnd();
    }
}
BENCHMARK(BM_FirstFillOf100000Lines)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
