#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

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
    // Adds a text that arrives as valid UTF-8, as AppendToLog does with it decoded. A
    // sink that writes bytes takes it as it is, without ever making it UTF-16.
    virtual void AppendUtf8ToLog(QByteArrayView utf8)
    {
        // A leading U+FEFF is text like any other, not a byte-order mark to drop.
        AppendToLog(QStringDecoder(QStringConverter::Utf8,
                                   QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom)
                        .decode(utf8));
    }
    virtual void ScrollLogToEnd() = 0;
};
