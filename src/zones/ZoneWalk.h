#pragma once

#include <pugixml.hpp>

// Visits top and its descendants in document order, depth first, but only elements
// that carry the attribute: one without it is passed over with everything below it.
// Stops at the first element for which visit returns true and returns it; null when
// none did. Iterative, since a hand-edited file may nest deeper than the stack allows.
template <class Visit>
pugi::xml_node WalkAttributedElements(pugi::xml_node top, const char *attributeName, Visit &&visit)
{
    pugi::xml_node node = top;
    while (node) {
        // Only elements carry attributes; the declaration's pseudo-attributes do not count.
        const pugi::xml_attribute attribute =
            node.type() == pugi::node_element ? node.attribute(attributeName) : pugi::xml_attribute();
        if (attribute) {
            if (visit(node, attribute))
                return node;
            if (const pugi::xml_node child = node.first_child()) {
                node = child;
                continue;
            }
        }
        // On to the next node in document order that lies within top.
        pugi::xml_node next;
        while (node != top && !(next = node.next_sibling()))
            node = node.parent();
        node = next;
    }
    return {};
}
