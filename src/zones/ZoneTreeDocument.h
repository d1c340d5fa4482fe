#pragma once

#include "store/XmlDocument.h"
#include "zones/ZoneTree.h"

#include <pugixml.hpp>

// Between the zones document and the zones editor's tree. Only item elements with
// a name become nodes; everything else is left out, and so disappears when the tree
// is written back. A non-Boolean inherit raises EConvertError, leaving the nodes
// loaded so far in the tree.

// Fills node from element and loads the zones below it.
void LoadZoneNode(TZoneTree &tree, pugi::xml_node element, TZoneNode &node);
// Adds a node below parent for each named item child of element, with its zones.
void LoadZoneChildren(TZoneTree &tree, pugi::xml_node element, TZoneNode &parent);

// Writes node's name and record onto element and its zones below it.
void SaveZoneNode(const XmlDocument &document, pugi::xml_node element, const TZoneNode &node);
// Appends an item element to element for each child of node that has a record.
void SaveZoneChildren(const XmlDocument &document, pugi::xml_node element, const TZoneNode &node);

// Rebuilds the tree from the document element.
void LoadZoneTree(TZoneTree &tree, const XmlDocument &zones);
// Replaces the document element's content with the tree. Nothing is saved to disk.
void SaveZoneTree(XmlDocument &zones, const TZoneTree &tree);
