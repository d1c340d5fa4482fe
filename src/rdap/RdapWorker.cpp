#include "rdap/RdapWorker.h"

#include "core/Globals.h"
#include "rdap/RdapExchange.h"
#include "whois/WinsockStatus.h"

#include <memory>
#include <mutex>
#include <new>
#include <thread>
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
    const int code = outOfMemory ? 10055 : 10053;
    outcome.Failure = QString::number(code) + QLatin1Char(' ') + WinsockStatusText(code);
    return outcome;
}

void Deliver(TRdapCallback callback, const TRdapOutcome &outcome)
{
    if (!callback)
        return;
    try {
        callback(outcome);
    } catch (...) {
        // Nowhere to report it: the worker has no caller.
    }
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
        try {
            outcome = RunRdapExchange(m_request);
        } catch (const std::bad_alloc &) {
            outcome = FailedOutcome(m_request.URL, true);
        } catch (...) {
            outcome = FailedOutcome(m_request.URL, false);
        }
        Deliver(m_request.OnDone, outcome);
    }

private:
    const TRdapRequest m_request;
};

} // namespace

void StartRdapRequest(TRdapRequest request)
{
    const QString url = request.URL;
    const TRdapCallback callback = request.OnDone;
    bool outOfMemory = false;
    try {
        auto worker = std::make_unique<TRdapThread>(std::move(request));
        std::thread([worker = std::move(worker)]() mutable {
            worker->Execute();
            worker.reset();
        }).detach();
        return;
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
    } catch (...) {
        // No thread to be had (std::system_error).
    }
    Deliver(callback, FailedOutcome(url, outOfMemory));
}

void HandOverRdapOutcome(const TRdapOutcome &outcome, TRdapOutcome &globalResult, std::atomic<bool> &pending)
{
    {
        const std::lock_guard lock(ResultLock);
        // Once abandoned, the global results may already be gone with the process.
        if (!WaitsAbandoned())
            globalResult = outcome;
        pending.store(false, std::memory_order_release);
    }
    WakeWaitingThread();
}

int LiveRdapWorkerCount()
{
    return LiveWorkers.load(std::memory_order_acquire);
}

void OnRdapDone(TRdapOutcome outcome)
{
    HandOverRdapOutcome(outcome, RdapResult, RdapPending);
}

TRdapOutcome QueryRdap(TRdapRequest request)
{
    request.OnDone = OnRdapDone;
    RdapPending.store(true, std::memory_order_release);
    StartRdapRequest(std::move(request));
    WaitWhilePending(RdapPending);
    if (WaitsAbandoned())
        return TRdapOutcome();
    const std::lock_guard lock(ResultLock);
    // Taken, not copied: the global record would keep a large answer alive.
    return std::exchange(RdapResult, TRdapOutcome());
}
