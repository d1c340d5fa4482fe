#include "update/UpdateSchedule.h"

#include <algorithm>

namespace {

constexpr qint64 SecondsPerDay = 86400;
constexpr qint64 MsecsPerSecond = 1000;
constexpr qint64 UnixEpochJulianDay = 2440588;
// Some 34,000 years either way: a stored value past it cannot change the outcome for
// any clock this program meets, and the arithmetic below stays far from overflow.
constexpr qint64 StoredSecondsBound = qint64(1) << 40;

qint64 FloorDiv(qint64 value, qint64 divisor)
{
    const qint64 quotient = value / divisor;
    return (value % divisor != 0 && value < 0) ? quotient - 1 : quotient;
}

// The same time of day one calendar month later, in stored seconds.
qint64 OneMonthLater(qint64 seconds)
{
    const qint64 day = FloorDiv(seconds, SecondsPerDay);
    const qint64 timeOfDay = seconds - day * SecondsPerDay;
    const QDate next = QDate::fromJulianDay(UnixEpochJulianDay + day).addMonths(1);
    return (next.toJulianDay() - UnixEpochJulianDay) * SecondsPerDay + timeOfDay;
}

} // namespace

qint64 LocalClockMsecs(const QDateTime &local)
{
    const qint64 day = local.date().toJulianDay() - UnixEpochJulianDay;
    return day * SecondsPerDay * MsecsPerSecond + local.time().msecsSinceStartOfDay();
}

qint64 StoredSecondsFromMsecs(qint64 msecs)
{
    const qint64 seconds = FloorDiv(msecs, MsecsPerSecond);
    const qint64 rest = msecs - seconds * MsecsPerSecond;
    if (rest > MsecsPerSecond / 2 || (rest == MsecsPerSecond / 2 && seconds % 2 != 0))
        return seconds + 1;
    return seconds;
}

bool IsUpdateDue(qint32 period, std::optional<qint64> lastSeconds, qint64 nowMsecs)
{
    if (period != upDaily && period != upWeekly && period != upMonthly)
        return false;
    if (!lastSeconds)
        return true;
    const qint64 last = std::clamp(*lastSeconds, -StoredSecondsBound, StoredSecondsBound);
    qint64 dueAfter = 0;
    switch (period) {
    case upDaily:
        dueAfter = last + SecondsPerDay;
        break;
    case upWeekly:
        dueAfter = last + 7 * SecondsPerDay;
        break;
    default:
        dueAfter = OneMonthLater(last);
        break;
    }
    return nowMsecs > dueAfter * MsecsPerSecond;
}
