#pragma once

#include "log/LogSink.h"
#include "rdap/RdapBootstrap.h"
#include "rdap/RdapRecords.h"
#include "store/XmlDocument.h"

#include <QString>

#include <chrono>

// What a lookup needs for RDAP besides the settings.
struct TRdapOptions
{
    // The bootstrap file (IANA's dns.json format), read afresh by each lookup that may
    // ask RDAP, so a file dropped in its place counts at once. Empty: no service known.
    QString BootstrapFile;
    // Certificates trusted besides the system's store (a test CA); empty: the store alone.
    QString CaFile;
    // Each answer as the JSON received instead of record lines.
    bool RawJson = false;
};

// "Settings/Rdap": when a lookup asks RDAP.
enum class TRdapMode {
    Never = 0,           // WHOIS alone
    WhenWhoisCannot = 1, // after a WHOIS error, or when the zones give the name no server of its own
    Prefer = 2,          // RDAP whenever a service knows the name, WHOIS otherwise
};

// The stored mode: absent, or a number outside 0 to 2, reads as WhenWhoisCannot. A
// value that is no integer raises EConvertError.
TRdapMode RdapModeOf(const XmlDocument &settings);

// Writes one answer to the log: its record lines, or with rawJson the JSON as received;
// for an answer without a record, its "Error: " line. True when that line was written.
// related receives the answer's link to the registrar's record, or empty.
bool WriteRdapAnswer(const TRdapOutcome &outcome, bool rawJson, LogSink &log, QString &related);

// The RDAP part of one lookup: whether RDAP is asked, and asking it.
class TRdapLookup
{
public:
    using Clock = std::chrono::steady_clock;

    // The lookup's bounds, which the RDAP queries share.
    struct TBounds
    {
        qint32 Timeout = 5000;
        Clock::time_point Deadline = Clock::time_point::max();
        int LookupLimitMs = 120000;
    };

    // Reads the mode (see RdapModeOf).
    TRdapLookup(const XmlDocument &settings, const TRdapOptions &options, const TBounds &bounds, LogSink &log);

    // Before WHOIS is asked: the RDAP URL to ask instead, or empty for WHOIS. RDAP takes
    // over when preferred, or when the zones lead the name to their default servers
    // only (never when serverGiven: a server named by the caller is asked as it is);
    // in both cases only when a service knows the name.
    QString UrlInsteadOfWhois(const XmlDocument &zones, const QString &address, bool serverGiven);

    // After WHOIS answered last with an error line: the RDAP URL to ask as well, or empty.
    QString UrlAfterWhoisError(const QString &address);

    // Asks url and writes "RDAP query: URL" and the answer; with recursive, follows
    // the answer's link to the registrar's record once, unless it leads to an address
    // asked already. True when an error line or a bound's line was written. Once the
    // waits are abandoned it returns at once.
    bool Ask(const QString &url, bool recursive, bool autoScroll);

private:
    QString ServiceUrl(const QString &address);

    const TRdapMode m_mode;
    const TRdapOptions &m_options;
    const TBounds m_bounds;
    LogSink &m_log;
    bool m_loaded = false;
    TRdapBootstrap m_bootstrap;
};
