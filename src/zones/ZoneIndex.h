#pragma once

#include "store/XmlDocument.h"

#include <QStringView>

#include <pugixml.hpp>

#include <string>
#include <string_view>
#include <unordered_map>

// Every zone name of a document with the element that FindZoneElement finds first for
// it: the first in depth-first document order among the elements the search enters.
// Resolution then costs one look-up per candidate instead of one search of the tree.
class TZoneIndex
{
public:
    explicit TZoneIndex(const XmlDocument &document);

    // A null node when no element the search reaches carries that name.
    pugi::xml_node Find(QStringView name) const;

private:
    struct Hash
    {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
    };
    std::unordered_map<std::u16string, pugi::xml_node, Hash, std::equal_to<>> m_first;
};

// The index of the document as it stands. Built on first use and again whenever the
// document's revision moves on (a load, the zones editor, the zones update), so that
// it never refers to nodes that are gone.
const TZoneIndex &ZoneIndexOf(const XmlDocument &document);
