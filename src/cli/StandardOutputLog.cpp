#include "cli/StandardOutputLog.h"

#include "cli/TerminalText.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace {

// Text is converted, and bytes rewritten, this much at a time.
constexpr qsizetype SliceUnits = 64 * 1024;

// Copies bytes with CR LF and a lone CR made LF; returns the length written. `to` may
// be `from` itself: the copy never overtakes what it reads.
qsizetype CopyWithLfEnds(const char *from, qsizetype size, char *to)
{
    qsizetype written = 0;
    for (qsizetype at = 0; at < size;) {
        const auto *cr = static_cast<const char *>(std::memchr(from + at, '\r', std::size_t(size - at)));
        const qsizetype end = cr ? cr - from : size;
        if (to + written != from + at)
            std::memmove(to + written, from + at, std::size_t(end - at));
        written += end - at;
        if (!cr)
            break;
        to[written++] = '\n';
        at = end + 1;
        if (at < size && from[at] == '\n')
            ++at;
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
        std::fwrite(bytes.constData(), 1, std::size_t(CopyWithLfEnds(bytes.constData(), bytes.size(), bytes.data())),
                    m_out);
        rest = rest.sliced(size);
    }
    if (!endsWithBreak)
        std::fputc('\n', m_out);
    std::fflush(m_out);
}

void StandardOutputLog::AppendUtf8ToLog(QByteArrayView utf8)
{
    // A terminal is shown text by people: the text path makes it safe to show.
    if (m_terminal) {
        LogSink::AppendUtf8ToLog(utf8);
        return;
    }
    if (const qsizetype nul = utf8.indexOf('\0'); nul >= 0)
        utf8.truncate(nul);
    if (utf8.isEmpty())
        return;
    const bool endsWithBreak = utf8.back() == '\r' || utf8.back() == '\n';
    while (!utf8.isEmpty()) {
        qsizetype size = std::min(utf8.size(), SliceUnits);
        // CR LF stays in one slice.
        while (size < utf8.size() && utf8[size - 1] == '\r')
            ++size;
        m_slice.resize(size);
        std::fwrite(m_slice.constData(), 1, std::size_t(CopyWithLfEnds(utf8.data(), size, m_slice.data())), m_out);
        utf8 = utf8.sliced(size);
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
