// Time and memory of a 64 MiB answer of 80-character lines shown in the log, as a
// lookup hands it over (decoded text). Run alone: peak memory is per process.
#include "ProcessMemory.h"
#include "ShownLogView.h"
#include "app/LogView.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShownView shown;
    TLogView &view = shown.view;
    const qint64 baseline = StatusKilobytes("VmRSS:");

    // 78 characters and CR LF: 80 bytes a line on the wire.
    constexpr qsizetype AnswerBytes = qsizetype(64) << 20;
    QString answer;
    answer.reserve(AnswerBytes);
    for (qsizetype line = 0; answer.size() + 80 <= AnswerBytes; ++line)
        answer += QStringLiteral("Name Server: NS%1.EXAMPLE-REGISTRY-OPERATOR.NET   http://www.example.com/a\r\n")
                      .arg(line % 100000, 6, 10, QLatin1Char('0'));
    const qint64 withAnswer = StatusKilobytes("VmRSS:");

    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    view.AppendToLog(answer);
    view.ScrollLogToEnd();
    view.viewport()->repaint();
    const qint64 elapsed = timer.elapsed();
    const qint64 peak = StatusKilobytes("VmHWM:");

    const double mib = 1024.0;
    std::printf("answer: %.1f MiB on the wire, %d lines\n", double(answer.size()) / (1 << 20), view.LineCount());
    std::printf("append, scroll and paint: %lld ms\n", static_cast<long long>(elapsed));
    std::printf("resident before the answer: %.1f MiB\n", double(baseline) / mib);
    std::printf("decoded answer text (held by the lookup): %.1f MiB\n", double(withAnswer - baseline) / mib);
    std::printf("log's own peak on top of it: %.1f MiB\n", double(peak - withAnswer) / mib);
    std::printf("peak above start, text included: %.1f MiB = %.2f x the answer\n", double(peak - baseline) / mib,
                double(peak - baseline) * 1024.0 / double(AnswerBytes));
    return 0;
}
