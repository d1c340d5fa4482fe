#pragma once

#include "log/LogSink.h"

#include <QByteArray>

#include <cstdio>

// The lines the main window's log would show, written to a stream as UTF-8, one per
// line. For a terminal, control characters are made visible (TerminalSafe); a pipe or
// a file gets the text as it is.
class StandardOutputLog : public LogSink
{
public:
    StandardOutputLog(std::FILE *out, bool terminal);

    void Clear() override {}
    void AddLine(const QString &line) override;
    // The lines SplitLogLines would give, each ended by LF, converted a slice at a time:
    // an answer may be large.
    void AppendToLog(const QString &text) override;
    // For a pipe or a file the bytes go out as they came, line ends rewritten.
    void AppendUtf8ToLog(QByteArrayView utf8) override;
    void ScrollLogToEnd() override {}

private:
    void WriteLine(QStringView line);

    std::FILE *m_out;
    bool m_terminal;
    QByteArray m_slice;
};
