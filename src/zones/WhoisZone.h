#pragma once

#include <QString>

// One zone's data as the zones editor keeps it on a tree node.
struct TWhoisZone
{
    // Take the parent's servers, even when the zone has servers of its own.
    bool Inherit = true;
    // The servers attribute unchanged: one host name per line.
    QString Servers;
};
