#pragma once

#include <QString>
#include <QStringView>

// Well-formed XML 1.0. pugixml alone loads much that is not (two root elements, a
// duplicate attribute, an undeclared entity...), and a tree read from such a file
// is not what any other reader sees in it. Entity declarations count as unreadable
// too: pugixml would keep their references unexpanded.
bool IsWellFormedXml(const QString &text);

// A name an element may have.
bool IsXmlName(const QString &name);

// A character XML 1.0 can hold at all, raw or as a character reference.
bool IsXmlChar(char32_t codePoint);
// True when every character of the text is one.
bool IsXmlText(QStringView text);
