/*
 * Runs one zones refresh on the calling thread. It decides from the stored schedule whether a
 * refresh is due, records the attempt, posts the installation identifier, and waits for the worker
 * to hand the outcome back through UpdatePending and UpdateResult. On status 200 the current zones
 * document is saved as a backup before the reply is loaded into it. If the reply is invalid, the
 * document is reloaded from that backup.
 */
#include "update/ZonesUpdate.h"

#include "store/SettingsKeys.h"
#include "update/InstallationId.h"
#include "update/UpdateSchedule.h"

#include <optional>

std::atomic<bool> UpdatePending{false};
TCallbackParams UpdateResult;

// Receives the worker's outcome and passes it to HandOverOutcome along with the shared result and
// the flag that CheckZonesUpdate waits on.
void OnUpdateDone(TCallbackParams outcome)
{
    HandOverOutcome(outcome, UpdateResult, UpdatePending);
}

namespace {

const QString ZonesFile = QStringLiteral("zones.xml");
const QString BackupFile = QStringLiteral("zones.xml.old");
const QString ZonesRoot = QStringLiteral("zones");

} // namespace

TThreadParams ZonesUpdateRequest(const QString &url, const QString &installationId)
{
    TThreadParams request;
    request.Mode = rmHTTP;
    request.Timeout = 5000;
    request.URL = url;
    request.UserAgent = QStringLiteral("Nameprobe 1.0.2");
    request.PostData = {{QStringLiteral("action"), QStringLiteral("update")},
                        {QStringLiteral("guid"), installationId}};
    request.OnDone = OnUpdateDone;
    return request;
}

void CheckZonesUpdate(XmlDocument &settings, XmlDocument &zones, LogSink &log, bool force,
                      const TUpdateOptions &options)
{
    std::optional<qint64> last;
    qint64 stored = 0;
    if (GetValue(settings, SettingsKeys::LastUpdated, stored))
        last = stored;
    // A missing schedule leaves upNever, which IsUpdateDue never reports as due; a forced call
    // still goes ahead.
    qint32 period = upNever;
    GetValue(settings, SettingsKeys::Updates, period);
    const qint64 now = LocalClockMsecs(options.Now());
    if (!force && !IsUpdateDue(period, last, now))
        return;

    log.AppendToLog(QStringLiteral("Looking for zones updates..."));
    // Before the request, so that a failed attempt counts as the last one too.
    SetValue(settings, SettingsKeys::LastUpdated, StoredSecondsFromMsecs(now));

    const TThreadParams request = ZonesUpdateRequest(options.URL, GetInstallationId());
    // The flag is raised before the request starts, so a callback that arrives at once is not
    // undone by raising it later.
    UpdatePending.store(true, std::memory_order_release);
    StartRequest(request);
    WaitWhilePending(UpdatePending);
    // The window is closing: nothing more is logged, loaded or written.
    if (WaitsAbandoned())
        return;
    // Copied only after the wait, once the worker has handed its outcome over.
    const TCallbackParams result = UpdateResult;

    if (result.StatusCode != 200) {
        log.AppendToLog(QStringLiteral("Update failed. Returned error code: \r\n") + QString::number(result.StatusCode) +
                        QLatin1Char(' ') + result.StatusText);
        return;
    }

    log.AppendToLog(QStringLiteral("Backuping current zones file to zones.xml.old"));
    // Without a backup the reply is not loaded, so the current zones stay as they were.
    if (!SaveDocument(&zones, BackupFile)) {
        log.AppendToLog(QStringLiteral("Failed to backup current zones file."));
        return;
    }
    log.AppendToLog(QStringLiteral("Updating current zones data."));
    if (LoadDocumentFromText(zones, result.Text, ZonesRoot)) {
        log.AppendToLog(QStringLiteral("Zones data updated succesfully."));
        // Otherwise the new data would be used until the end of the run and then lost
        // without a word.
        if (!SaveDocument(&zones, ZonesFile))
            log.AppendToLog(QStringLiteral("Could not save zones.xml."));
        log.AppendToLog(QStringLiteral("Updates completed."));
        return;
    }
    log.AppendToLog(QStringLiteral("Zones data is invalid. Trying to restore from backup."));
    // Loads the backup written above back into the zones document.
    if (!LoadDocumentFromFile(zones, BackupFile, ZonesRoot))
        log.AppendToLog(QStringLiteral("Can not restore data from backup. Something is really going wrong :("));
}
