#pragma once

#include "store/XmlDocument.h"

#include <QString>

#include <pugixml.hpp>

// The host name of the WHOIS server for an address (trimmed and lower-cased by the
// caller); empty when the chosen zone has none. The address is matched as typed,
// before any IDN conversion. A non-Boolean inherit on an element the walk tests
// raises EConvertError.
QString ResolveWhoisServer(const XmlDocument &zones, const QString &address);

// The element whose servers ResolveWhoisServer answers with: the document element
// when no zone of the name's own leads anywhere but to the default servers.
pugi::xml_node ResolveWhoisZone(const XmlDocument &zones, const QString &address);

// The element whose servers serve the zone called name, after inheritance; a null
// node when no element carries that name.
pugi::xml_node FindZone(const XmlDocument &document, const QString &name);

// The first element, depth first in document order, whose attribute equals value
// exactly. Elements without the attribute are skipped with everything below them.
pugi::xml_node FindZoneElement(pugi::xml_object_range<pugi::xml_node_iterator> nodes,
                               const QString &attribute, const QString &value);

// The first line of the element's servers, without surrounding blanks and control
// characters; empty for a null node or when there are no servers.
QString FirstServer(pugi::xml_node element);
