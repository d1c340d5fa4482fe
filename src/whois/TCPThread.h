#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>

enum TRequestMode : std::uint8_t { rmHTTP = 0, rmTCP = 1 };

struct TKeyValue
{
    QString Key;
    QString Value;
};

// Form fields in the order they are sent.
using THTTPData = QList<TKeyValue>;

struct TCallbackParams
{
    QString Reserved;
    QString Text;
    qint32 StatusCode = 0;
    QString StatusText;
    // TCP with KeepAnswerBytes: the answer as it arrived, Text staying empty.
    QByteArray AnswerBytes;
};

// Runs on the worker thread, exactly once per request.
using TRequestCallback = void (*)(TCallbackParams);

// Bounds that keep a hostile or broken peer from holding an exchange, and the
// waiting main thread, for ever. Tests shrink them.
struct TExchangeLimits
{
    // HTTP: Location headers followed in one exchange; past it the last response stands.
    int MaxRedirects = 10;
    // The TCP answer or the HTTP body; past it the exchange ends.
    qint64 MaxAnswerBytes = qint64(64) * 1024 * 1024;
    // The TCP connection attempt over all addresses of the host. The system usually gives up sooner.
    int ConnectLimitMs = 120000;
    // Everything after the (first) connection, however the peer trickles its data.
    int ExchangeLimitMs = 120000;
    // The caller's own bound over several exchanges (a lookup's): nothing of this one,
    // connecting included, goes on past it, and reaching it counts as a timeout.
    std::chrono::steady_clock::time_point Deadline = std::chrono::steady_clock::time_point::max();
};

struct TThreadParams
{
    TRequestMode Mode = rmHTTP;
    // Longest wait for data in one read, in milliseconds; zero or less: only Limits bound it.
    qint32 Timeout = 0;
    QString URL;
    QString UserAgent;
    THTTPData GetData;
    THTTPData PostData;
    QString Host;
    qint32 Port = 0;
    QString Query;
    TRequestCallback OnDone = nullptr;
    TExchangeLimits Limits;
    // TCP: hand the answer over undecoded, in Outcome.AnswerBytes, to a caller that
    // decodes it a piece at a time (ForEachLinePiece); a large answer then never
    // takes its size in bytes and twice that in text at once.
    bool KeepAnswerBytes = false;
};

// One exchange on its own thread. The object belongs to its thread and is freed when
// the body returns; nobody holds on to it or joins it.
class TTCPThread
{
public:
    TTCPThread();
    ~TTCPThread();
    TTCPThread(const TTCPThread &) = delete;
    TTCPThread &operator=(const TTCPThread &) = delete;

    void SetParams(const TThreadParams &request);
    // The thread body: performs the exchange and calls Params.OnDone, also when the
    // exchange failed for a reason that has nothing to do with the network.
    void Execute();
    void RunHTTP();
    void RunTCP();

    TThreadParams Params;
    TCallbackParams Outcome;
};

// Starts a self-freeing worker for one exchange and returns at once. Should no thread
// be available, OnDone is called here with a failed outcome, so a waiter never hangs.
void StartRequest(TThreadParams request);

// On the main thread: processes events, sleeping in the event loop, until the flag
// reads false or the waits are abandoned. HandOverOutcome wakes it.
void WaitWhilePending(const std::atomic<bool> &pending);

// The program is closing: every wait ends at once, now and from here on, and outcomes
// that arrive later are dropped rather than stored. Callers that waited check
// WaitsAbandoned and stop without touching anything more.
void AbandonWaits();
bool WaitsAbandoned();

// The body of every completion callback: stores the outcome under ResultLock, clears
// the flag and wakes the waiting thread.
void HandOverOutcome(const TCallbackParams &outcome, TCallbackParams &globalResult,
                     std::atomic<bool> &pending);

// Wakes the thread in WaitWhilePending after a flag it waits for was cleared under
// ResultLock; for workers of other kinds that hand over records of their own.
void WakeWaitingThread();

// Workers that have not yet freed themselves.
int LiveWorkerCount();
