/*
 * Checks how the exchange worker waits and finishes. A caller waiting on a request keeps the Qt
 * event loop running without burning CPU. WaitWhilePending on a plain thread returns once
 * HandOverOutcome hands over a result. Every request, even one with an unknown mode or no
 * callback, ends and frees its worker.
 */
#include "ExchangeRunner.h"
#include "TestServer.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <time.h>

namespace {

// This is CPU time of the calling thread only, so the server thread's work is not counted.
qint64 ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TEST(Worker, WaitingKeepsEventsFlowingWithoutSpinning)
{
    // The server reads the query and then stays silent, so the request can end only by its 500 ms
    // timeout, which shows as 10060.
    TestServer server({[](TestServer::Connection &c) {
        c.ReadLine();
        c.WaitForClose();
    }});
    TThreadParams request;
    request.Mode = rmTCP;
    request.Timeout = 500;
    request.Host = QStringLiteral("127.0.0.1");
    request.Port = server.Port();

    bool timerFired = false;
    // The timer can fire only if the waiting thread dispatches Qt events during the exchange.
    QTimer::singleShot(50, QCoreApplication::instance(), [&] { timerFired = true; });
    const qint64 cpuBefore = ThreadCpuMs();
    qint64 elapsed = 0;
    const TCallbackParams outcome = exchange_test::Run(request, &elapsed);
    const qint64 cpu = ThreadCpuMs() - cpuBefore;

    EXPECT_EQ(outcome.StatusCode, 10060);
    EXPECT_TRUE(timerFired);
    EXPECT_GE(elapsed, 450);
    // At 500 ms elapsed, the wait may use under 125 ms of CPU.
    EXPECT_LT(cpu, elapsed / 4) << "the waiting thread spins";
}

TEST(Worker, WaitWithoutEventLoopSleepsUntilHandedOver)
{
    // A plain thread has no event dispatcher.
    std::atomic<bool> pending{true};
    TCallbackParams result;
    std::atomic<bool> returned{false};
    std::thread waiter([&] {
        WaitWhilePending(pending);
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(returned);
    TCallbackParams outcome;
    outcome.Text = QStringLiteral("answer");
    // After the hand-over, the waiter returns and result holds the outcome's text.
    HandOverOutcome(outcome, result, pending);
    waiter.join();
    EXPECT_TRUE(returned);
    EXPECT_EQ(result.Text, QStringLiteral("answer"));

    WaitWhilePending(pending); // already clear: returns at once
}

TEST(Worker, EveryRequestEndsAndFreesItsWorker)
{
    TThreadParams request;
    request.Mode = static_cast<TRequestMode>(7);
    // Mode 7 names no request kind, yet the caller still gets an outcome, with status 0.
    EXPECT_EQ(exchange_test::Run(request).StatusCode, 0) << "an unknown mode still calls back";

    // No callback: the worker still ends and frees itself.
    request.Mode = rmTCP;
    request.Host = QStringLiteral("127.0.0.1");
    // Nothing listens on this port, so the connection fails without any wait for a timeout.
    request.Port = TestServer::ClosedPort();
    StartRequest(request);
    exchange_test::ExpectWorkersGone();
}

} // namespace
