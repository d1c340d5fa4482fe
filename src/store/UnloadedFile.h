#pragma once

#include "store/XmlDocument.h"

#include <QString>

// A data file that is there but did not load into the document (not well-formed, in
// an encoding we do not read, another root element, unreadable) would be replaced by
// the document's next save, and what the user wrote in it lost. Moves it aside to
// fileName + ".broken", replacing an earlier one. True when the name is free for a
// save: nothing was there, the document came from it, or it was moved; false when
// the file could not be moved and must not be saved over.
bool SetAsideUnloadedFile(const XmlDocument &document, const QString &fileName);
