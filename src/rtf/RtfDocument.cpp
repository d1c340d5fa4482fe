/*
 * Builds a paragraph's text from its runs and the document's text from its paragraphs, and merges
 * appended runs of equal format.
 */
#include "rtf/RtfDocument.h"

#include <QStringList>

QString RtfParagraph::Text() const
{
    QString text;
    for (const RtfRun &run : Runs)
        text += run.Text;
    return text;
}

void RtfParagraph::Append(const RtfRun &run)
{
    // Append never stores an empty run.
    if (run.Text.isEmpty())
        return;
    if (!Runs.isEmpty() && Runs.last().SameFormat(run))
        Runs.last().Text += run.Text;
    else
        Runs.append(run);
}

QString RtfDocument::PlainText() const
{
    QStringList lines;
    for (const RtfParagraph &paragraph : Paragraphs)
        lines << paragraph.Text();
    return lines.join(QLatin1Char('\n'));
}
