#pragma once

#include <QByteArray>
#include <QStringList>
#include <QStringView>

// Lines end at CR, LF or CR LF; a final break adds no empty line; text after a NUL
// is ignored; an empty text gives no lines. Each line is handed to addLine as a view
// into text, so a large answer is never copied line by line before it is stored.
template <typename AddLine>
void ForEachLogLine(QStringView text, AddLine &&addLine)
{
    qsizetype end = text.indexOf(QChar(0));
    if (end < 0)
        end = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const char16_t c = text[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        addLine(text.sliced(start, i - start));
        if (c == u'\r' && i + 1 < end && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < end)
        addLine(text.sliced(start, end - start));
}

QStringList SplitLogLines(const QString &text);

// A saved log: every line followed by CR LF, as UTF-8 without a byte-order mark.
QByteArray LogFileBytes(const QStringList &lines);

// First visible row (1-based) that scrolls a log of lineCount lines, laid out in
// rowCount display rows, towards its end in a view of viewRows rows.
int FirstRowAtEnd(int lineCount, int rowCount, int viewRows);
