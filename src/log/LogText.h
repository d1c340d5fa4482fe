#pragma once

#include <QByteArray>
#include <QStringList>

// Lines end at CR, LF or CR LF; a final break adds no empty line; text after a NUL
// is ignored; an empty text gives no lines.
QStringList SplitLogLines(const QString &text);

// A saved log: every line followed by CR LF, as UTF-8 without a byte-order mark.
QByteArray LogFileBytes(const QStringList &lines);

// First visible row (1-based) that scrolls a log of lineCount lines, laid out in
// rowCount display rows, towards its end in a view of viewRows rows.
int FirstRowAtEnd(int lineCount, int rowCount, int viewRows);
