#pragma once

#include "store/XmlDocument.h"

#include <QString>

#include <mutex>

// Process-wide objects that live from start to end of the run. Core procedures take
// what they use as parameters; only the program's entry and its handlers reach for these.

// Taken by every completion callback while it hands an outcome over.
extern std::mutex ResultLock;

// The last address looked up: the file name Save as proposes.
extern QString LastAddress;

extern DocumentRef SettingsDocument;
extern DocumentRef ZonesDocument;
