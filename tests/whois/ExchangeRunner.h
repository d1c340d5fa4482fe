#pragma once

#include "whois/TCPThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

// The caller's side of an exchange, as the lookup and the update perform it, with a
// flag, result and callback of the tests' own.
namespace exchange_test {

inline std::atomic<bool> Pending{false};
inline TCallbackParams Result;

inline void OnDone(TCallbackParams outcome)
{
    HandOverOutcome(outcome, Result, Pending);
}

// Workers free themselves after their callback; wait for that so none outlives a test.
inline void ExpectWorkersGone()
{
    QElapsedTimer clock;
    clock.start();
    while (LiveWorkerCount() > 0 && clock.elapsed() < 5000)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(LiveWorkerCount(), 0) << "a worker did not free itself";
}

inline TCallbackParams Run(TThreadParams request, qint64 *elapsedMs = nullptr)
{
    request.OnDone = OnDone;
    QElapsedTimer clock;
    clock.start();
    Pending.store(true);
    StartRequest(request);
    WaitWhilePending(Pending);
    if (elapsedMs)
        *elapsedMs = clock.elapsed();
    const TCallbackParams outcome = Result;
    ExpectWorkersGone();
    return outcome;
}

} // namespace exchange_test
