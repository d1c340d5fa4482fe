#pragma once

#include "log/LogSink.h"
#include "store/XmlDocument.h"
#include "whois/TCPThread.h"

#include <QDateTime>
#include <QString>

#include <atomic>
#include <functional>

// Hand-over of the update exchange's outcome from the worker.
extern std::atomic<bool> UpdatePending;
extern TCallbackParams UpdateResult;
void OnUpdateDone(TCallbackParams outcome);

struct TUpdateOptions
{
    // The service's address, ending in /callback/.
    QString URL;
    // The local date and time; tests fix it.
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
};

// The request the update posts: the identifier in the form, the program's user agent.
TThreadParams ZonesUpdateRequest(const QString &url, const QString &installationId);

// Tests the schedule of "Settings/Updates" (or goes ahead when forced), stores the
// attempt in "Data/LastUpdated", asks the service and, on status 200, backs the zones
// document up to zones.xml.old, takes the new data and saves zones.xml, or restores
// the backup when the data is not a zones document. Every step is a line in the log;
// files are in the working directory. A stored value that does not convert raises
// EConvertError before anything is logged.
void CheckZonesUpdate(XmlDocument &settings, XmlDocument &zones, LogSink &log, bool force,
                      const TUpdateOptions &options);
