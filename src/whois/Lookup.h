#pragma once

#include "log/LogSink.h"
#include "rdap/RdapLookup.h"
#include "store/XmlDocument.h"
#include "whois/TCPThread.h"

#include <QString>

#include <atomic>

// Hand-over of each query's outcome from the worker.
extern std::atomic<bool> LookupPending;
extern TCallbackParams LookupResult;
void OnLookupDone(TCallbackParams outcome);

struct TLookupOptions
{
    qint32 Port = 43;
    qint32 Timeout = 5000;
    // Asked instead of the server the zones name; empty: resolve.
    QString Server;
    // The whole lookup: no query starts later than this after the lookup began, and a
    // query still running then ends with what arrived and a timeout.
    int LookupLimitMs = 120000;
    // When and how RDAP is asked ("Settings/Rdap" says whether); without a bootstrap
    // file no RDAP service is known.
    TRdapOptions Rdap;
};

// Servers one lookup asks at most, each counted once however often it is asked.
constexpr int MaxChainServers = 10;

enum class TLookupEnd {
    Clean,    // no error line; also a blank name, for which nothing happens
    NoServer, // the zones name no server for the name, so nothing was asked
    Failed,   // an error line or the line of a bound was written
};

// One query to request.Host with prefix put before the query; the referral the
// answer names comes back too.
TCallbackParams QueryServer(TThreadParams request, const QString &prefix, QString &referral);

// Looks up the typed name and writes the log: the header lines, each server's answer,
// error lines, "Done.". Reads "Settings/AutoScroll", "Settings/Recursive" and
// "Settings/Rdap" from settings; RDAP may answer instead of WHOIS or after it (see
// TRdapLookup). Sets lastAddress when the lookup completes. A name holding a control
// character is refused with one error line. Errors of the documents (conversion
// errors) are thrown; a failed allocation becomes an error line that ends the lookup.
TLookupEnd RunLookup(const QString &typed, const XmlDocument &settings, const XmlDocument &zones, LogSink &log,
                     const TLookupOptions &options, QString &lastAddress);
