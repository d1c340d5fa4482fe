#include "cli/StandardOutputLog.h"

#include "cli/TerminalText.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

// Text is converted this much at a time.
constexpr qsizetype SliceUnits = 64 * 1024;

// CR LF and a lone CR become LF, in place; returns the new length.
qsizetype EndLinesWithLf(QByteArray &bytes)
{
    char *const data = bytes.data();
    const qsizetype size = bytes.size();
    qsizetype written = 0;
    for (qsizetype from = 0; from < size;) {
        const auto *cr = static_cast<const char *>(std::memchr(data + from, '\r', std::size_t(size - from)));
        const qsizetype end = cr ? cr - data : size;
        if (written != from)
            std::memmove(data + written, data + from, std::size_t(end - from));
        written += end - from;
        if (!cr)
            break;
        data[written++] = '\n';
        from = end + 1;
        if (from < size && data[from] == '\n')
            ++from;
    }
    return written;
}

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
    if (rest.isEmpty())
        return;
    const bool endsWithBreak = rest.back() == u'\r' || rest.back() == u'\n';
    // Converted a slice at a time rather than a line at a time: a large answer has
    // a million lines. In UTF-8 a line end is whole bytes, so it is rewritten there.
    while (!rest.isEmpty()) {
        qsizetype size = std::min(rest.size(), SliceUnits);
        // A surrogate pair, and CR LF, stay in one slice.
        while (size < rest.size() && (rest[size - 1].isHighSurrogate() || rest[size - 1] == u'\r'))
            ++size;
        const QStringView slice = rest.first(size);
        QByteArray bytes = m_terminal ? TerminalSafe(slice).toUtf8() : slice.toUtf8();
        std::fwrite(bytes.constData(), 1, std::size_t(EndLinesWithLf(bytes)), m_out);
        rest = rest.sliced(size);
    }
    if (!endsWithBreak)
        std::fputc('\n', m_out);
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
