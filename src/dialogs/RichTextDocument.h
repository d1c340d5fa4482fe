#pragma once

#include "rtf/RtfDocument.h"

#include <QTextDocument>

// Replaces the document's content with the rich text. Links become anchors whose
// address is the link's, drawn blue and underlined; a run without a size of its own
// keeps the document's default font.
void FillTextDocument(QTextDocument &document, const RtfDocument &text);
