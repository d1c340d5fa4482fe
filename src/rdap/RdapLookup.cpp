#include "rdap/RdapLookup.h"

#include "rdap/RdapText.h"
#include "rdap/RdapWorker.h"
#include "store/SettingsKeys.h"
#include "whois/TCPThread.h"
#include "zones/ZoneResolution.h"

#include <QFileInfo>
#include <QJsonObject>
#include <QSet>

namespace {

// The domain's record, then the registrar's.
constexpr int MaxRdapQueries = 2;

} // namespace

TRdapMode RdapModeOf(const XmlDocument &settings)
{
    qint32 value = qint32(TRdapMode::WhenWhoisCannot);
    GetValue(settings, SettingsKeys::Rdap, value);
    switch (value) {
    case qint32(TRdapMode::Never):
        return TRdapMode::Never;
    case qint32(TRdapMode::Prefer):
        return TRdapMode::Prefer;
    default:
        return TRdapMode::WhenWhoisCannot;
    }
}

TRdapLookup::TRdapLookup(const XmlDocument &settings, const TRdapOptions &options, const TBounds &bounds, LogSink &log)
    : m_mode(RdapModeOf(settings))
    , m_options(options)
    , m_bounds(bounds)
    , m_log(log)
{
}

QString TRdapLookup::UrlInsteadOfWhois(const XmlDocument &zones, const QString &address, bool serverGiven)
{
    switch (m_mode) {
    case TRdapMode::Never:
        return QString();
    case TRdapMode::Prefer:
        return ServiceUrl(address);
    case TRdapMode::WhenWhoisCannot:
        // The default servers (IANA's) would only describe the TLD, not the name.
        if (serverGiven || ResolveWhoisZone(zones, address) != zones.DocumentElement())
            return QString();
        return ServiceUrl(address);
    }
    return QString();
}

QString TRdapLookup::UrlAfterWhoisError(const QString &address)
{
    return m_mode == TRdapMode::WhenWhoisCannot ? ServiceUrl(address) : QString();
}

QString TRdapLookup::ServiceUrl(const QString &address)
{
    if (!m_loaded && !m_options.BootstrapFile.isEmpty()) {
        m_loaded = true;
        // A missing file is taken as no service; a broken one is worth a word.
        if (QFileInfo::exists(m_options.BootstrapFile) && !m_bootstrap.Load(m_options.BootstrapFile))
            m_log.AddLine(
                QStringLiteral("RDAP not used: %1 is not an RDAP bootstrap file.").arg(m_options.BootstrapFile));
    }
    const QString base = m_bootstrap.BaseUrlFor(address);
    return base.isEmpty() ? QString() : RdapDomainUrl(base, address);
}

bool TRdapLookup::Ask(const QString &url, bool recursive, bool autoScroll)
{
    bool failed = false;
    QSet<QString> asked;
    QString next = url;
    for (int query = 0; query < MaxRdapQueries && !next.isEmpty() && !asked.contains(next); ++query) {
        if (Clock::now() >= m_bounds.Deadline) {
            m_log.AddLine(QStringLiteral("RDAP query %1 not made: the lookup has had its %2 seconds.")
                              .arg(next, QString::number(m_bounds.LookupLimitMs / 1000.0)));
            return true;
        }
        m_log.AddLine(QStringLiteral("RDAP query: ") + next);
        asked.insert(next);

        TRdapRequest request;
        request.URL = next;
        request.Timeout = m_bounds.Timeout;
        request.CaFile = m_options.CaFile;
        request.Limits.Deadline = m_bounds.Deadline;
        const TRdapOutcome outcome = QueryRdap(request);
        if (WaitsAbandoned())
            return true;
        // Where redirects led counts as asked too.
        asked.insert(outcome.URL);

        QString related;
        failed = WriteRdapAnswer(outcome, m_options.RawJson, m_log, related) || failed;
        if (autoScroll)
            m_log.ScrollLogToEnd();
        if (!recursive)
            break;
        next = related;
    }
    return failed;
}

bool WriteRdapAnswer(const TRdapOutcome &outcome, bool rawJson, LogSink &log, QString &related)
{
    QJsonObject record;
    QStringList lines;
    if (rawJson) {
        const QString error = RdapErrorLine(outcome, record);
        if (outcome.Failure.isEmpty() && !outcome.Body.isEmpty())
            lines.append(QString::fromUtf8(outcome.Body));
        if (!error.isEmpty())
            lines.append(error);
    } else {
        lines = RdapAnswerLines(outcome, &record);
    }
    // Only an answer that stands has a record: objectClassName or rdapConformance is in it.
    const bool failed = record.isEmpty();
    related = RdapRelatedLink(record);
    // The parsed answer goes before the log takes the lines: both may be as large as it.
    record = QJsonObject();
    for (QString &line : lines) {
        // A text goes over whole, so the log can keep a long one without a copy; record
        // lines hold no line breaks, so each stays one line.
        if (line.isEmpty())
            log.AddLine(line);
        else
            log.AppendToLog(line);
        line = QString();
    }
    return failed;
}
