#include "cli/StandardOutputLog.h"

#include "cli/TerminalText.h"

#include <QByteArray>

#include <algorithm>

namespace {

// A line longer than this is converted a slice at a time.
constexpr qsizetype SliceUnits = 64 * 1024;

} // namespace

StandardOutputLog::StandardOutputLog(std::FILE *out, bool terminal)
    : m_out(out)
    , m_terminal(terminal)
{
}

void StandardOutputLog::AddLine(const QString &line)
{
    WriteLine(line);
    std::fflush(m_out);
}

void StandardOutputLog::AppendToLog(const QString &text)
{
    QStringView rest(text);
    if (const qsizetype nul = rest.indexOf(QChar(0)); nul >= 0)
        rest.truncate(nul);
    while (!rest.isEmpty()) {
        qsizetype end = 0;
        while (end < rest.size() && rest[end] != u'\r' && rest[end] != u'\n')
            ++end;
        WriteLine(rest.first(end));
        if (end < rest.size() && rest[end] == u'\r' && end + 1 < rest.size() && rest[end + 1] == u'\n')
            ++end;
        rest = rest.sliced(std::min(end + 1, rest.size()));
    }
    std::fflush(m_out);
}

void StandardOutputLog::WriteLine(QStringView line)
{
    while (!line.isEmpty()) {
        qsizetype size = std::min(line.size(), SliceUnits);
        // A surrogate pair stays in one slice.
        if (size < line.size() && line[size - 1].isHighSurrogate())
            --size;
        const QStringView slice = line.first(size);
        const QByteArray bytes = m_terminal ? TerminalSafe(slice).toUtf8() : slice.toUtf8();
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), m_out);
        line = line.sliced(size);
    }
    std::fputc('\n', m_out);
}
