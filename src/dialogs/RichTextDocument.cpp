/*
 * Turns a parsed rich text into the contents of a QTextDocument. Each paragraph becomes one text
 * block with its alignment, and each run is inserted with a character format built from its bold,
 * italic, underline, size and link. FillTextDocument drives the whole fill through one cursor and
 * uses AlignmentOf and CharFormatOf for each paragraph and run.
 */
#include "dialogs/RichTextDocument.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace {

// Left, and any value not listed, give Qt::AlignLeft.
Qt::Alignment AlignmentOf(RtfAlignment alignment)
{
    switch (alignment) {
    case RtfAlignment::Center:
        return Qt::AlignHCenter;
    case RtfAlignment::Right:
        return Qt::AlignRight;
    case RtfAlignment::Justify:
        return Qt::AlignJustify;
    case RtfAlignment::Left:
        break;
    }
    return Qt::AlignLeft;
}

QTextCharFormat CharFormatOf(const RtfRun &run)
{
    QTextCharFormat format;
    format.setFontWeight(run.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(run.Italic);
    format.setFontUnderline(run.Underline);
    // Sizes are in half points, so 24 gives 12 points; zero or less sets no size.
    if (run.FontSize > 0)
        format.setFontPointSize(run.FontSize / 2.0);
    if (!run.Link.isEmpty()) {
        format.setAnchor(true);
        format.setAnchorHref(run.Link);
        format.setForeground(QColor(Qt::blue));
        // A link is always underlined, whatever the run's own underline says.
        format.setFontUnderline(true);
    }
    return format;
}

} // namespace

void FillTextDocument(QTextDocument &document, const RtfDocument &text)
{
    document.clear();
    QTextCursor cursor(&document);
    // One edit block, so the whole fill is a single undo step.
    cursor.beginEditBlock();
    bool first = true;
    // With no paragraphs, the document is left empty.
    for (const RtfParagraph &paragraph : text.Paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(AlignmentOf(paragraph.Alignment));
        // A cleared document still has one empty block. The first paragraph takes that block over;
        // otherwise the text would start with an empty line.
        if (first)
            cursor.setBlockFormat(block);
        else
            cursor.insertBlock(block, QTextCharFormat());
        first = false;
        for (const RtfRun &run : paragraph.Runs)
            cursor.insertText(run.Text, CharFormatOf(run));
    }
    cursor.endEditBlock();
}
