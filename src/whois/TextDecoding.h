#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// Answers from the network are read as UTF-8 when they are valid UTF-8 and otherwise
// as Windows-1252, which is what older servers send (a superset of Latin-1 for text).
QString DecodeWireText(QByteArrayView bytes);

// Strict: no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
bool IsValidUtf8(QByteArrayView bytes);

QString DecodeWindows1252(QByteArrayView bytes);

// Where to cut bytes that are to be at most `limit` long, moved back so that a UTF-8
// sequence that the cut would split is left out whole.
qsizetype Utf8SafeCut(QByteArrayView bytes, qsizetype limit);
