#pragma once

#include "store/XmlEncoding.h"

#include <QString>

#include <pugixml.hpp>

#include <optional>

// The tree as the text of a file in the given encoding, top-level nodes one per line,
// inside them only the layout text the tree holds. In text and attribute values a
// character the encoding cannot hold becomes a character reference, and so does a
// carriage return, which a reader would otherwise turn into a line feed. Nothing when
// such a character stands where no reference can (a name, a comment): the caller then
// writes UTF-8. The declaration always names the encoding written.
std::optional<QString> SerializeXml(const pugi::xml_document &tree, const XmlEncoding &encoding);
