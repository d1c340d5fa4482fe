#pragma once

#include "rdap/RdapRecords.h"

#include <atomic>

// RDAP exchanges run like the WHOIS worker's: each on a self-freeing thread of its own,
// its outcome handed over under ResultLock to a waiter in WaitWhilePending, and
// AbandonWaits ends those waits as it ends the others.

// Starts a worker for one exchange and returns at once. Should no thread be available,
// OnDone is called here with a failed outcome, so a waiter never hangs.
void StartRdapRequest(TRdapRequest request);

// The body of every RDAP completion callback: stores the outcome under ResultLock
// (unless the waits were abandoned), clears the flag and wakes the waiting thread.
void HandOverRdapOutcome(const TRdapOutcome &outcome, TRdapOutcome &globalResult, std::atomic<bool> &pending);

// RDAP workers that have not yet freed themselves.
int LiveRdapWorkerCount();

// Hand-over of a query's outcome from the worker.
extern std::atomic<bool> RdapPending;
extern TRdapOutcome RdapResult;
void OnRdapDone(TRdapOutcome outcome);

// The caller's side on the main thread: sets RdapPending, starts the exchange with
// OnRdapDone, processes events until it ends and takes the outcome out of RdapResult. After
// AbandonWaits it returns at once with an empty outcome; check WaitsAbandoned.
TRdapOutcome QueryRdap(TRdapRequest request);
