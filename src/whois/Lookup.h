#pragma once

#include "log/LogSink.h"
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
};

// One query to request.Host with prefix put before the query; the referral the
// answer names comes back too.
TCallbackParams QueryServer(TThreadParams request, const QString &prefix, QString &referral);

// Looks up the typed name and writes the log: the header lines, each server's answer,
// error lines, "Done.". Reads "Settings/AutoScroll" and "Settings/Recursive" from
// settings. Sets lastAddress when the lookup completes. Errors of the documents
// (conversion errors) are thrown. Returns false when an error line was written.
bool RunLookup(const QString &typed, const XmlDocument &settings, const XmlDocument &zones, LogSink &log,
               const TLookupOptions &options, QString &lastAddress);
