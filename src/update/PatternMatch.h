#pragma once

#include <QString>

// True when the pattern matches somewhere in the text. Both are taken as UTF-8 bytes
// with no compile options (case-sensitive, unanchored, every byte one character);
// an empty match does not count. A pattern that does not compile matches nothing.
bool MatchesPattern(const QString &pattern, const QString &text);
