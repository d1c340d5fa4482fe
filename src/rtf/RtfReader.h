#pragma once

#include "rtf/RtfDocument.h"

#include <QByteArrayView>

// Groups nested deeper than this are dropped whole: no file can make the reader's
// stack, or its time per byte, grow with the nesting.
inline constexpr int RtfMaxGroupDepth = 256;

// The rich text of an RTF file: paragraphs, line breaks and tabs; bold, italic,
// underline and font size; paragraph alignment; \'hh escapes in the file's code
// page and \u characters; HYPERLINK fields and plain web addresses as links. Tables
// and destinations that hold no text of the document are skipped. Bytes that do not
// start with "{\rtf" are read as plain UTF-8 text, one paragraph a line.
//
// Never fails: a malformed file yields whatever text could be read from it, and no
// more text than the file has bytes.
RtfDocument ReadRtf(QByteArrayView bytes);
