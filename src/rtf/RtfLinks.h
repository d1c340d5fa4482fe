#pragma once

#include "rtf/RtfDocument.h"

#include <QString>

// The address a HYPERLINK field instruction names, with its "\l" bookmark as a
// fragment; empty for any other field.
QString HyperlinkTarget(const QString &instruction);

// Web and mail addresses written as plain text become links, as they do in the log.
// Text that already belongs to a field's link is left alone.
void MarkDetectedLinks(RtfParagraph &paragraph);
