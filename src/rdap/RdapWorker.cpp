/*
 * Runs each RDAP exchange on its own self-freeing worker thread and delivers the outcome through
 * the request's callback. QueryRdap turns this into a blocking call on the main thread, sharing
 * RdapPending and RdapResult with OnRdapDone. LiveWorkers counts TRdapThread objects from
 * construction to destruction.
 */
#include "rdap/RdapWorker.h"

#include "core/Globals.h"
#include "rdap/RdapExchange.h"
#include "whois/SelfFreeingWorker.h"
#include "whois/WinsockStatus.h"

#include <memory>
#include <mutex>
#include <new>
#include <utility>

std::atomic<bool> RdapPending{false};
TRdapOutcome RdapResult;

namespace {

std::atomic<int> LiveWorkers{0};

// An exchange that broke down inside the worker rather than on the network.
TRdapOutcome FailedOutcome(const QString &url, bool outOfMemory)
{
    TRdapOutcome outcome;
    outcome.URL = url;
    // One Winsock code marks an allocation failure and another any other exception, so the log
    // still shows a numbered reason with its status text.
    const int code = outOfMemory ? 10055 : 10053;
    outcome.Failure = QString::number(code) + QLatin1Char(' ') + WinsockStatusText(code);
    return outcome;
}

// One exchange; the object belongs to its thread and goes with it.
class TRdapThread
{
public:
    explicit TRdapThread(TRdapRequest request)
        : m_request(std::move(request))
    {
        LiveWorkers.fetch_add(1, std::memory_order_relaxed);
    }
    ~TRdapThread() { LiveWorkers.fetch_sub(1, std::memory_order_release); }
    TRdapThread(const TRdapThread &) = delete;
    TRdapThread &operator=(const TRdapThread &) = delete;

    void Execute()
    {
        TRdapOutcome outcome;
        // Every exception is caught, so OnDone is reached on each path and a waiter is never left
        // pending.
        try {
            outcome = RunRdapExchange(m_request);
        } catch (const std::bad_alloc &) {
            outcome = FailedOutcome(m_request.URL, true);
        } catch (...) {
            outcome = FailedOutcome(m_request.URL, false);
        }
        DeliverOutcome(m_request.OnDone, outcome);
    }

private:
    const TRdapRequest m_request;
};

} // namespace

void StartRdapRequest(TRdapRequest request)
{
    // URL and callback are copied first because make moves the request away, and the failure path
    // below still needs both.
    const QString url = request.URL;
    const TRdapCallback callback = request.OnDone;
    bool outOfMemory = false;
    const auto make = [&] { return std::make_unique<TRdapThread>(std::move(request)); };
    if (!StartSelfFreeingWorker(make, outOfMemory))
        DeliverOutcome(callback, FailedOutcome(url, outOfMemory));
}

void HandOverRdapOutcome(const TRdapOutcome &outcome, TRdapOutcome &globalResult, std::atomic<bool> &pending)
{
    HandOverResult(outcome, globalResult, pending);
}

int LiveRdapWorkerCount()
{
    // Acquire pairs with the release decrement in the destructor, so a count that no longer
    // includes a worker also covers that worker's last writes.
    return LiveWorkers.load(std::memory_order_acquire);
}

void OnRdapDone(TRdapOutcome outcome)
{
    HandOverRdapOutcome(outcome, RdapResult, RdapPending);
}

TRdapOutcome QueryRdap(TRdapRequest request)
{
    request.OnDone = OnRdapDone;
    // Set before starting, because a failed start calls OnRdapDone at once on this thread; setting
    // it afterwards would undo that and the wait would never end.
    RdapPending.store(true, std::memory_order_release);
    StartRdapRequest(std::move(request));
    WaitWhilePending(RdapPending);
    if (WaitsAbandoned())
        return TRdapOutcome();
    const std::lock_guard lock(ResultLock);
    // Taken, not copied: the global record would keep a large answer alive.
    return std::exchange(RdapResult, TRdapOutcome());
}
