#pragma once

#include <QString>

// Where the lookup and the zones update write their output: the main window's
// log, or standard output for the command-line tool.
class LogSink
{
public:
    virtual ~LogSink() = default;

    virtual void Clear() = 0;
    // Adds one line as it is.
    virtual void AddLine(const QString &line) = 0;
    // Adds a text of one or more lines (see SplitLogLines).
    virtual void AppendToLog(const QString &text) = 0;
    virtual void ScrollLogToEnd() = 0;
};
