#pragma once

#include "core/Globals.h"
#include "whois/TCPThread.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <new>
#include <thread>

// What the WHOIS and the RDAP workers share: a thread that owns and frees its worker,
// and the hand-over of an outcome to the thread in WaitWhilePending.

// Calls a worker's completion callback, if any.
template <class Callback, class Outcome>
void DeliverOutcome(const Callback &callback, const Outcome &outcome)
{
    if (!callback)
        return;
    try {
        callback(outcome);
    } catch (...) {
        // Nowhere to report it: the worker has no caller.
    }
}

// Runs make()->Execute() on a detached thread that frees the worker when it returns.
// False when no memory or no thread was to be had; outOfMemory then says which.
template <class MakeWorker>
bool StartSelfFreeingWorker(const MakeWorker &make, bool &outOfMemory)
{
    outOfMemory = false;
    try {
        auto worker = make();
        std::thread([worker = std::move(worker)]() mutable {
            worker->Execute();
            worker.reset();
        }).detach();
        return true;
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
    } catch (...) {
        // No thread to be had (std::system_error).
    }
    return false;
}

// Stores the outcome under ResultLock (unless the waits were abandoned), clears the
// flag and wakes the waiting thread.
template <class Outcome>
void HandOverResult(const Outcome &outcome, Outcome &globalResult, std::atomic<bool> &pending)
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
