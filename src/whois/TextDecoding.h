#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

// Answers from the network are decoded a line at a time: a line that is valid UTF-8 is
// read as UTF-8, any other line as Windows-1252, which is what older servers send (a
// superset of Latin-1 for text). One stray Latin-1 byte so garbles nothing but its own
// line. A line ends after LF, after CR LF or after a CR not followed by LF. A leading
// U+FEFF is text like any other: nothing is stripped.
QString DecodeWireText(QByteArrayView bytes);

// The bytes cut into pieces of whole lines for take, each piece at least pieceBytes
// long (the last one excepted) and no longer than it takes to end the line reached
// there; a piece never ends between CR and LF. Since lines are decoded each by itself,
// the pieces decoded one by one make up the whole text, so a large answer never has to
// exist as a whole in both forms. Stops early when take returns false.
void ForEachLinePiece(QByteArrayView bytes, qsizetype pieceBytes, const std::function<bool(QByteArrayView)> &take);

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool IsValidUtf8(QByteArrayView bytes);

QString DecodeWindows1252(QByteArrayView bytes);

// Where to cut bytes that are to be at most `limit` long, moved back so that a UTF-8
// sequence that the cut would split is left out whole.
qsizetype Utf8SafeCut(QByteArrayView bytes, qsizetype limit);
