/*
 * Collects log lines as strings, writes them out as a saved file, and finds where scrolling to the
 * end starts.
 */
#include "log/LogText.h"

#include <algorithm>

QStringList SplitLogLines(const QString &text)
{
    QStringList lines;
    ForEachLogLine(text, [&lines](QStringView line) { lines.append(line.toString()); });
    return lines;
}

QByteArray LogFileBytes(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    return bytes;
}

int FirstRowAtEnd(int lineCount, int rowCount, int viewRows)
{
    // For 100 lines, 120 rows and a 30-row view, lastTop is 91 and the result 91; with 10 rows it
    // is -19, raised to 1.
    const int lastTop = rowCount - viewRows + 1;
    return std::max(1, std::min(lineCount, lastTop));
}
