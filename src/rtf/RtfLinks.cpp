/*
 * Turns field instructions into link targets and marks addresses found in plain text as links.
 * HyperlinkTarget splits a HYPERLINK instruction into tokens and builds an address with an
 * optional bookmark. MarkDetectedLinks runs FindLinks over a paragraph's text and cuts its runs so
 * each new address gets runs of its own with Link set, leaving text already inside a field's link
 * alone.
 */
#include "rtf/RtfLinks.h"

#include "log/LinkFinder.h"

#include <QStringList>

#include <vector>

namespace {

// Field instructions separate their arguments by blanks; quotes hold an argument
// with blanks in it.
QStringList InstructionTokens(const QString &instruction)
{
    QStringList tokens;
    qsizetype i = 0;
    const qsizetype size = instruction.size();
    while (i < size) {
        while (i < size && instruction.at(i).isSpace())
            ++i;
        if (i == size)
            break;
        QString token;
        if (instruction.at(i) == QLatin1Char('"')) {
            const qsizetype end = instruction.indexOf(QLatin1Char('"'), i + 1);
            // An unclosed quote takes the rest of the instruction, so "a b without its closing
            // quote gives the token a b.
            token = instruction.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? size : end + 1;
        } else {
            const qsizetype start = i;
            while (i < size && !instruction.at(i).isSpace())
                ++i;
            token = instruction.mid(start, i - start);
        }
        tokens << token;
    }
    return tokens;
}

} // namespace

QString HyperlinkTarget(const QString &instruction)
{
    const QStringList tokens = InstructionTokens(instruction);
    // Only a HYPERLINK field, in any letter case, yields a target; any other instruction gives an
    // empty string.
    if (tokens.isEmpty() || tokens.first().compare(QLatin1String("HYPERLINK"), Qt::CaseInsensitive) != 0)
        return QString();
    QString address;
    QString bookmark;
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        const QString &token = tokens.at(i);
        if (token.startsWith(QLatin1Char('\\'))) {
            // Switches with an argument: bookmark, tooltip, target frame.
            const QString name = token.mid(1).toLower();
            if (name == QLatin1String("l") && i + 1 < tokens.size())
                bookmark = tokens.at(++i);
            else if ((name == QLatin1String("o") || name == QLatin1String("t")) && i + 1 < tokens.size())
                ++i;
        } else if (address.isEmpty()) {
            address = token;
        }
    }
    if (!bookmark.isEmpty())
        address += QLatin1Char('#') + bookmark;
    return address;
}

void MarkDetectedLinks(RtfParagraph &paragraph)
{
    QString text;
    for (const RtfRun &run : paragraph.Runs)
        text += run.Text;
    // A line break ends an address as any blank does.
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    QList<LinkSpan> spans = FindLinks(text);
    if (spans.isEmpty())
        return;

    // Characters already inside a field's link, counted up to each position.
    std::vector<qsizetype> linkedBefore(size_t(text.size()) + 1, 0);
    qsizetype position = 0;
    for (const RtfRun &run : paragraph.Runs)
        for (qsizetype i = 0; i < run.Text.size(); ++i, ++position)
            linkedBefore[size_t(position) + 1] = linkedBefore[size_t(position)] + (run.Link.isEmpty() ? 0 : 1);
    QList<LinkSpan> detected;
    QStringList targets;
    for (const LinkSpan &span : spans) {
        // Equal counts mean no character of the span lies in a field's link; a span touching one
        // is left as it is.
        if (linkedBefore[size_t(span.Start + span.Length)] != linkedBefore[size_t(span.Start)])
            continue;
        detected << span;
        targets << LinkTarget(text.mid(span.Start, span.Length));
    }

    // One pass over runs and spans together, cutting runs where a span begins or ends.
    RtfParagraph result;
    result.Alignment = paragraph.Alignment;
    qsizetype runStart = 0;
    qsizetype next = 0;
    for (const RtfRun &run : paragraph.Runs) {
        const qsizetype length = run.Text.size();
        qsizetype at = 0;
        while (at < length) {
            while (next < detected.size() && detected.at(next).Start + detected.at(next).Length <= runStart + at)
                ++next;
            RtfRun piece = run;
            qsizetype end = length;
            if (next < detected.size()) {
                const LinkSpan &span = detected.at(next);
                if (span.Start > runStart + at) {
                    end = qMin(length, span.Start - runStart);
                } else {
                    end = qMin(length, span.Start + span.Length - runStart);
                    piece.Link = targets.at(next);
                }
            }
            piece.Text = run.Text.mid(at, end - at);
            // Append joins pieces of equal format again, so a run cut where no link begins ends up
            // whole.
            result.Append(piece);
            at = end;
        }
        runStart += length;
    }
    paragraph = std::move(result);
}
