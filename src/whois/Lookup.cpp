#include "whois/Lookup.h"

#include "idn/ConvertDomain.h"
#include "store/SettingsKeys.h"
#include "store/ValueConversion.h"
#include "whois/Referral.h"
#include "whois/TextDecoding.h"
#include "zones/ZoneResolution.h"

#include <QSet>

#include <chrono>
#include <new>
#include <utility>

std::atomic<bool> LookupPending{false};
TCallbackParams LookupResult;

void OnLookupDone(TCallbackParams outcome)
{
    HandOverOutcome(outcome, LookupResult, LookupPending);
}

namespace {

using Clock = std::chrono::steady_clock;

constexpr qint32 ConnectionClosed = 10054;
// An answer is decoded this much at a time, never as a whole.
constexpr qsizetype AnswerPieceBytes = 256 * 1024;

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

// A CR LF inside a name would put a second query line on the wire.
qsizetype FirstControlCharacter(const QString &address)
{
    for (qsizetype i = 0; i < address.size(); ++i)
        if (address.at(i).unicode() < 0x20 || address.at(i).unicode() == 0x7F)
            return i;
    return -1;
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

QString ReferralOf(const TCallbackParams &answer)
{
    TReferralScanner scanner;
    scanner.Scan(answer.Text);
    ForEachLinePiece(answer.AnswerBytes, AnswerPieceBytes, [&scanner](QByteArrayView piece) {
        // Decoding valid UTF-8 and encoding it again would give back the same bytes.
        if (!scanner.ScanUtf8(piece))
            scanner.Scan(DecodeWireText(piece));
        return true;
    });
    return scanner.Referral();
}

// The log is given the answer a piece at a time and ends up as if given it whole. It
// ignores whatever follows a NUL in a text, so no piece goes in after one with a NUL.
void AppendAnswer(LogSink &log, const TCallbackParams &answer)
{
    const auto append = [&log](const QString &text) {
        log.AppendToLog(text);
        return !text.contains(QChar(0));
    };
    if (!answer.Text.isEmpty() && !append(answer.Text))
        return;
    ForEachLinePiece(answer.AnswerBytes, AnswerPieceBytes, [&log, &append](QByteArrayView piece) {
        if (!IsValidUtf8(piece))
            return append(DecodeWireText(piece));
        log.AppendUtf8ToLog(piece);
        return !piece.contains('\0');
    });
}

QString Seconds(int ms)
{
    return QString::number(ms / 1000.0);
}

TLookupEnd PerformLookup(const QString &typed, const XmlDocument &settings, const XmlDocument &zones,
                         LogSink &log, const TLookupOptions &options, QString &lastAddress)
{
    log.Clear();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(options.LookupLimitMs);
    const LazyBool autoScroll(settings, SettingsKeys::AutoScroll);
    const LazyBool recursive(settings, SettingsKeys::Recursive);

    const QString address = PrepareAddress(typed);
    if (address.isEmpty())
        return TLookupEnd::Clean;
    if (const qsizetype at = FirstControlCharacter(address); at >= 0) {
        const QString code = QString::number(address.at(at).unicode(), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        log.AddLine(QStringLiteral("Error: the name holds the control character U+%1; nothing was asked.").arg(code));
        return TLookupEnd::Failed;
    }

    const auto finish = [&](TLookupEnd end) {
        lastAddress = address;
        log.AddLine(QStringLiteral("Done."));
        if (*autoScroll)
            log.ScrollLogToEnd();
        return end;
    };

    QString server = options.Server.isEmpty() ? ResolveWhoisServer(zones, address) : options.Server;
    log.AddLine(QStringLiteral("Looking for address: ") + address);
    // RDAP may answer in place of WHOIS, or after a WHOIS error; TRdapLookup says when.
    TRdapLookup rdap(settings, options.Rdap, {options.Timeout, deadline, options.LookupLimitMs}, log);
    if (const QString url = rdap.UrlInsteadOfWhois(zones, address, !options.Server.isEmpty()); !url.isEmpty()) {
        const bool failed = rdap.Ask(url, *recursive, *autoScroll);
        if (WaitsAbandoned())
            return TLookupEnd::Failed;
        return finish(failed ? TLookupEnd::Failed : TLookupEnd::Clean);
    }
    log.AddLine(QStringLiteral("Whois server for requested address:  ") + server);
    if (*autoScroll)
        log.ScrollLogToEnd();

    TThreadParams request;
    request.Mode = rmTCP;
    request.Timeout = options.Timeout;
    request.Port = options.Port;
    request.Query = ConvertDomain(address, cmEncode);
    request.OnDone = OnLookupDone;
    request.KeepAnswerBytes = true;
    request.Limits.Deadline = deadline;

    TLookupEnd end = server.isEmpty() ? TLookupEnd::NoServer : TLookupEnd::Clean;
    bool lastAnswerFailed = false;
    // Two servers that name each other would otherwise keep the lookup going for ever;
    // a server that names a fresh one in every answer is stopped by the count.
    QSet<QString> asked;
    while (!server.isEmpty()) {
        if (asked.size() >= MaxChainServers) {
            log.AddLine(QStringLiteral("Referral to %1 not followed: one lookup asks at most %2 servers.")
                            .arg(server)
                            .arg(MaxChainServers));
            end = TLookupEnd::Failed;
            break;
        }
        if (Clock::now() >= deadline) {
            log.AddLine(QStringLiteral("Referral to %1 not followed: the lookup has had its %2 seconds.")
                            .arg(server, Seconds(options.LookupLimitMs)));
            end = TLookupEnd::Failed;
            break;
        }
        request.Host = server;
        asked.insert(server);
        QString referral;
        TCallbackParams answer = QueryServer(request, QString(), referral);
        if (WaitsAbandoned())
            return TLookupEnd::Failed;
        if (referral.isEmpty() && Clock::now() < deadline) {
            TCallbackParams second = QueryServer(request, QStringLiteral("domain "), referral);
            if (WaitsAbandoned())
                return TLookupEnd::Failed;
            if (!referral.isEmpty())
                answer = std::move(second);
        }
        server = referral;

        AppendAnswer(log, answer);
        if (*autoScroll)
            log.ScrollLogToEnd();
        lastAnswerFailed = answer.StatusCode > 0 && answer.StatusCode != ConnectionClosed;
        if (lastAnswerFailed) {
            log.AppendToLog(QStringLiteral("Error: %1 %2").arg(answer.StatusCode).arg(answer.StatusText));
            end = TLookupEnd::Failed;
        }
        // A server naming itself, or one asked before, ends the chain.
        if (!*recursive || asked.contains(server))
            break;
    }

    if (const QString url = lastAnswerFailed ? rdap.UrlAfterWhoisError(address) : QString(); !url.isEmpty()) {
        rdap.Ask(url, *recursive, *autoScroll);
        if (WaitsAbandoned())
            return TLookupEnd::Failed;
    }
    return finish(end);
}

} // namespace

TCallbackParams QueryServer(TThreadParams request, const QString &prefix, QString &referral)
{
    request.Query = prefix + request.Query;
    LookupPending.store(true, std::memory_order_release);
    StartRequest(request);
    WaitWhilePending(LookupPending);
    if (WaitsAbandoned()) {
        referral.clear();
        return {};
    }
    // Taken, not copied: the global record would keep a large answer alive.
    TCallbackParams outcome = std::exchange(LookupResult, TCallbackParams());
    referral = ReferralOf(outcome);
    return outcome;
}

TLookupEnd RunLookup(const QString &typed, const XmlDocument &settings, const XmlDocument &zones, LogSink &log,
                     const TLookupOptions &options, QString &lastAddress)
{
    try {
        return PerformLookup(typed, settings, zones, log, options, lastAddress);
    } catch (const std::bad_alloc &) {
        // Unwinding has let go of the answers held; one line needs little.
        try {
            log.AddLine(QStringLiteral("Error: out of memory; the lookup ends here."));
        } catch (...) {
            // Nothing left to tell it with.
        }
        return TLookupEnd::Failed;
    }
}
