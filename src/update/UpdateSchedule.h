#pragma once

#include <QDateTime>

#include <optional>

// The schedule of "Settings/Updates": the index of the settings dialog's list. Any
// other number means never.
enum TUpdatePeriod : qint32 { upNever = 0, upDaily = 1, upWeekly = 2, upMonthly = 3 };

// The schedule works on the local clock read as if it were UTC: no time-zone
// conversion, so "Data/LastUpdated" holds what the wall clock showed. Counted
// exactly, in milliseconds from 1970-01-01 00:00 on that clock.
qint64 LocalClockMsecs(const QDateTime &local);

// Whole seconds for "Data/LastUpdated"; a half second goes to the even neighbour.
qint64 StoredSecondsFromMsecs(qint64 msecs);

// Whether the scheduled refresh is due at now, given the stored seconds of the last
// attempt (none: never attempted). Exactly one period after the last attempt is not
// yet due; a month is a calendar month, its day clamped to the month's last day.
bool IsUpdateDue(qint32 period, std::optional<qint64> lastSeconds, qint64 nowMsecs);
