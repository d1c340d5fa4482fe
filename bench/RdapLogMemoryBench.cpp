// Time and memory of an RDAP answer whose remark is 30 million characters, written to
// the log as a lookup writes it: the remark becomes one line. Run alone: peak
// memory is per process.
#include "ProcessMemory.h"
#include "ShownLogView.h"
#include "app/LogView.h"
#include "rdap/RdapLookup.h"

#include <QApplication>
#include <QElapsedTimer>

#include <cstdio>

// Prints the size of the body, the time to write it to the log, the time to resize, and memory
// relative to the body; resident figures come from /proc/self/status.
int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ShownView shown;
    TLogView &view = shown.view;
    // Taken after the view is shown, so the view's own start-up memory is not counted against the
    // answer.
    const qint64 baseline = StatusKilobytes("VmRSS:");

    // Words and spaces, as a remark would have them; links now and then.
    constexpr qsizetype RemarkChars = 30 * 1000 * 1000;
    // Truncated to exactly 30,000,000 bytes. The text has no quote or backslash, so placed between
    // quotes it stays a valid JSON string.
    QByteArray remark;
    remark.reserve(RemarkChars);
    while (remark.size() < RemarkChars)
        remark += "terms of use apply, see https://www.example.com/terms for all of them. ";
    remark.truncate(RemarkChars);
    TRdapOutcome outcome;
    outcome.StatusCode = 200;
    outcome.Body = R"({"objectClassName":"domain","ldhName":"big.test","remarks":[{"description":[")" + remark
                   + R"("]}]})";
    // Freeing the remark's buffer leaves withBody counting the body alone.
    remark.clear();
    remark.squeeze();
    const qint64 withBody = StatusKilobytes("VmRSS:");

    // From here VmHWM rises from the current resident size, so the peak read below belongs to
    // writing the answer.
    ResetPeak();
    QElapsedTimer timer;
    timer.start();
    QString related;
    WriteRdapAnswer(outcome, false, view, related);
    view.ScrollLogToEnd();
    view.viewport()->repaint();
    const qint64 elapsed = timer.elapsed();
    const qint64 peak = StatusKilobytes("VmHWM:");
    // The resize is timed after the peak is read, so its memory is not part of that figure.
    timer.restart();
    view.resize(900, 500);
    view.viewport()->repaint();
    const qint64 resized = timer.elapsed();

    const double mib = 1024.0;
    std::printf("body: %.1f MiB, %d log lines, the longest %lld characters\n", double(outcome.Body.size()) / (1 << 20),
                view.LineCount(), static_cast<long long>(RemarkChars));
    std::printf("answer into the log, scroll and paint: %lld ms; resize and paint: %lld ms\n",
                static_cast<long long>(elapsed), static_cast<long long>(resized));
    std::printf("resident before the answer: %.1f MiB; the body: %.1f MiB\n", double(baseline) / mib,
                double(withBody - baseline) / mib);
    // Example: a 30 MiB body with a peak 60 MiB above it prints 2.00 x.
    std::printf("peak on top of the body: %.1f MiB = %.2f x the body\n", double(peak - withBody) / mib,
                double(peak - withBody) * 1024.0 / double(outcome.Body.size()));
    std::printf("resident after, the log holding the line: %.1f MiB above start\n",
                double(StatusKilobytes("VmRSS:") - baseline) / mib);
    return 0;
}
