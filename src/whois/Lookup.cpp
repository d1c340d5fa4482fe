#include "whois/Lookup.h"

#include "idn/ConvertDomain.h"
#include "store/SettingsKeys.h"
#include "store/ValueConversion.h"
#include "whois/Referral.h"
#include "zones/ZoneResolution.h"

#include <QSet>

std::atomic<bool> LookupPending{false};
TCallbackParams LookupResult;

void OnLookupDone(TCallbackParams outcome)
{
    HandOverOutcome(outcome, LookupResult, LookupPending);
}

namespace {

constexpr qint32 ConnectionClosed = 10054;

// Everything up to U+0020 goes at both ends, then the full Unicode lower-case mapping.
QString PrepareAddress(const QString &typed)
{
    qsizetype start = 0;
    qsizetype end = typed.size();
    while (start < end && typed.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && typed.at(end - 1).unicode() <= 0x20)
        --end;
    return typed.mid(start, end - start).toLower();
}

// A setting is read as text and converted where it is first used, so a bad value
// fails there and not before.
class LazyBool
{
public:
    LazyBool(const XmlDocument &settings, const QString &key) { GetValue(settings, key, m_text); }
    bool operator*() const { return !m_text.isNull() && TextToBool(m_text); }

private:
    QString m_text;
};

} // namespace

TCallbackParams QueryServer(TThreadParams request, const QString &prefix, QString &referral)
{
    request.Query = prefix + request.Query;
    LookupPending.store(true, std::memory_order_release);
    StartRequest(request);
    WaitWhilePending(LookupPending);
    referral = ExtractReferral(LookupResult.Text);
    return LookupResult;
}

bool RunLookup(const QString &typed, const XmlDocument &settings, const XmlDocument &zones, LogSink &log,
               const TLookupOptions &options, QString &lastAddress)
{
    log.Clear();
    const LazyBool autoScroll(settings, SettingsKeys::AutoScroll);
    const LazyBool recursive(settings, SettingsKeys::Recursive);

    const QString address = PrepareAddress(typed);
    if (address.isEmpty())
        return true;

    QString server = options.Server.isEmpty() ? ResolveWhoisServer(zones, address) : options.Server;
    log.AddLine(QStringLiteral("Looking for address: ") + address);
    log.AddLine(QStringLiteral("Whois server for requested address:  ") + server);
    if (*autoScroll)
        log.ScrollLogToEnd();

    TThreadParams request;
    request.Mode = rmTCP;
    request.Timeout = options.Timeout;
    request.Port = options.Port;
    request.Query = ConvertDomain(address, cmEncode);
    request.OnDone = OnLookupDone;

    bool clean = true;
    // Two servers that name each other would otherwise keep the lookup going for ever.
    QSet<QString> asked;
    while (!server.isEmpty()) {
        request.Host = server;
        asked.insert(server);
        QString referral;
        TCallbackParams answer = QueryServer(request, QString(), referral);
        if (WaitsAbandoned())
            return false;
        if (referral.isEmpty()) {
            TCallbackParams second = QueryServer(request, QStringLiteral("domain "), referral);
            if (WaitsAbandoned())
                return false;
            if (!referral.isEmpty())
                answer = second;
        }
        server = referral;

        log.AppendToLog(answer.Text);
        if (*autoScroll)
            log.ScrollLogToEnd();
        if (answer.StatusCode > 0 && answer.StatusCode != ConnectionClosed) {
            log.AppendToLog(QStringLiteral("Error: %1 %2").arg(answer.StatusCode).arg(answer.StatusText));
            clean = false;
        }
        // A server naming itself, or one asked before, ends the chain.
        if (!*recursive || asked.contains(server))
            break;
    }

    lastAddress = address;
    log.AddLine(QStringLiteral("Done."));
    if (*autoScroll)
        log.ScrollLogToEnd();
    return clean;
}
