#include "whois/TCPThread.h"

#include "core/Globals.h"
#include "whois/SelfFreeingWorker.h"
#include "whois/WinsockStatus.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

namespace {

std::atomic<int> LiveWorkers{0};
// Trivially destructible, so a worker still running while the process ends may read it.
std::atomic<bool> Abandoned{false};

// Where a worker finds the thread that waits for it. Never destroyed: a worker may
// still be on its way out while the process ends.
struct TWaker
{
    std::mutex Lock;
    std::condition_variable Signal;
    QAbstractEventDispatcher *Dispatcher = nullptr;
};

TWaker &Waker()
{
    static TWaker *const waker = new TWaker;
    return *waker;
}

// The outcome of an exchange that broke down inside the worker rather than on the
// network. TCP callers show the status as an error line; HTTP callers see no response.
TCallbackParams FailedOutcome(TRequestMode mode, bool outOfMemory)
{
    TCallbackParams outcome;
    if (mode == rmTCP) {
        outcome.StatusCode = outOfMemory ? 10055 : 10053;
        outcome.StatusText = WinsockStatusText(outcome.StatusCode);
    } else {
        outcome.StatusCode = 500;
    }
    return outcome;
}

} // namespace

void WakeWaitingThread()
{
    TWaker &waker = Waker();
    const std::lock_guard lock(waker.Lock);
    if (waker.Dispatcher)
        waker.Dispatcher->wakeUp();
    waker.Signal.notify_all();
}

TTCPThread::TTCPThread()
{
    LiveWorkers.fetch_add(1, std::memory_order_relaxed);
}

TTCPThread::~TTCPThread()
{
    LiveWorkers.fetch_sub(1, std::memory_order_release);
}

void TTCPThread::SetParams(const TThreadParams &request)
{
    Params = request;
}

void TTCPThread::Execute()
{
    try {
        if (Params.Mode == rmHTTP)
            RunHTTP();
        else if (Params.Mode == rmTCP)
            RunTCP();
    } catch (const std::bad_alloc &) {
        Outcome = FailedOutcome(Params.Mode, true);
    } catch (...) {
        Outcome = FailedOutcome(Params.Mode, false);
    }
    DeliverOutcome(Params.OnDone, Outcome);
}

void StartRequest(TThreadParams request)
{
    const TRequestMode mode = request.Mode;
    const TRequestCallback callback = request.OnDone;
    bool outOfMemory = false;
    const auto make = [&] {
        auto worker = std::make_unique<TTCPThread>();
        worker->SetParams(request);
        return worker;
    };
    if (!StartSelfFreeingWorker(make, outOfMemory))
        DeliverOutcome(callback, FailedOutcome(mode, outOfMemory));
}

void WaitWhilePending(const std::atomic<bool> &pending)
{
    if (!pending.load(std::memory_order_acquire))
        return;
    TWaker &waker = Waker();
    QAbstractEventDispatcher *const dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher || !QCoreApplication::instance()) {
        // No event loop to keep alive: just sleep until the worker signals.
        std::unique_lock lock(waker.Lock);
        waker.Signal.wait(lock, [&] { return !pending.load(std::memory_order_acquire) || WaitsAbandoned(); });
        return;
    }

    // Registered under the lock, so a worker never wakes a dispatcher that is gone.
    // A wake-up that arrives before the loop sleeps is kept by the dispatcher.
    QAbstractEventDispatcher *previous = nullptr;
    {
        const std::lock_guard lock(waker.Lock);
        previous = std::exchange(waker.Dispatcher, dispatcher);
    }
    while (pending.load(std::memory_order_acquire) && !WaitsAbandoned())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const std::lock_guard lock(waker.Lock);
    waker.Dispatcher = previous;
}

void HandOverOutcome(const TCallbackParams &outcome, TCallbackParams &globalResult,
                     std::atomic<bool> &pending)
{
    HandOverResult(outcome, globalResult, pending);
}

void AbandonWaits()
{
    {
        const std::lock_guard lock(ResultLock);
        Abandoned.store(true, std::memory_order_release);
    }
    WakeWaitingThread();
}

bool WaitsAbandoned()
{
    return Abandoned.load(std::memory_order_acquire);
}

int LiveWorkerCount()
{
    return LiveWorkers.load(std::memory_order_acquire);
}
