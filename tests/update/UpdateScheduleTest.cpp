/*
 * Tests the schedule helpers. One converts a local wall-clock time to milliseconds as though it
 * were UTC, and one rounds milliseconds to stored seconds. A third decides whether an update is
 * due from the period, the last attempt in stored seconds and the current time. Times are written
 * as ISO text, so each case reads as what the clock showed.
 */
#include "update/UpdateSchedule.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

QDateTime Local(const char *text)
{
    // Text without an offset parses as local time. ISODateWithMs keeps the fractional
    // milliseconds, as in "12:00:00.250" or "12:00:00.001".
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

// Stored seconds of a wall-clock reading.
qint64 Seconds(const char *text)
{
    // Integer division truncates toward zero. The callers pass whole-second readings, so nothing
    // is lost.
    return LocalClockMsecs(Local(text)) / 1000;
}

// Only the date and the clock reading count. 1970-01-02T01:00 is 25 hours after the epoch,
// 90000000 ms, whichever offset is attached. A millisecond before the epoch gives -1.
TEST(UpdateSchedule, TheLocalClockIsReadAsIfItWereUtc)
{
    const struct
    {
        QDateTime local;
        qint64 msecs;
    } cases[] = {
        {Local("1970-01-01T00:00:00"), 0},
        {Local("2024-02-29T12:00:00.250"), 1709208000250},
        {Local("1969-12-31T23:59:59.999"), -1},
        // The offset plays no part: what the clock showed is what counts.
        {QDateTime(QDate(1970, 1, 2), QTime(1, 0), Qt::OffsetFromUTC, 3600), 90000000},
        {QDateTime(QDate(1970, 1, 2), QTime(1, 0), Qt::OffsetFromUTC, -7200), 90000000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LocalClockMsecs(c.local), c.msecs) << c.local.toString().toStdString();
}

// Exact halves go to the even neighbour: 500 gives 0, 1500 and 2500 give 2, -1500 gives -2.
// Anything past a half rounds away from zero, as 501 gives 1. The last two cases check the same
// rule at present-day magnitudes.
TEST(UpdateSchedule, StoredSecondsRoundHalvesToEven)
{
    const struct
    {
        qint64 msecs;
        qint64 seconds;
    } cases[] = {
        {0, 0},       {499, 0},     {500, 0},     {501, 1},     {1500, 2},   {2500, 2},
        {2501, 3},    {-499, 0},    {-500, 0},    {-1500, -2},  {-1499, -1}, {1709294400500, 1709294400},
        {1709294401500, 1709294402},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StoredSecondsFromMsecs(c.msecs), c.seconds) << c.msecs;
}

TEST(UpdateSchedule, DueStrictlyAfterOnePeriod)
{
    constexpr qint64 Day = 86400;
    const std::optional<qint64> none;
    const struct
    {
        const char *name;
        qint32 period;
        std::optional<qint64> last;
        const char *now;
        bool due;
    } cases[] = {
        {"never", upNever, none, "2024-03-01T12:00:00", false},
        {"unknown period", 4, none, "2024-03-01T12:00:00", false},
        {"no schedule chosen", -1, none, "2024-03-01T12:00:00", false},
        {"daily, never attempted", upDaily, none, "2024-03-01T12:00:00", true},
        {"weekly, never attempted", upWeekly, none, "2024-03-01T12:00:00", true},
        {"monthly, never attempted", upMonthly, none, "2024-03-01T12:00:00", true},
        {"daily, exactly a day", upDaily, Seconds("2024-03-01T12:00:00") - Day, "2024-03-01T12:00:00", false},
        {"daily, a second more", upDaily, Seconds("2024-03-01T12:00:00") - Day - 1, "2024-03-01T12:00:00", true},
        {"daily, a millisecond more", upDaily, Seconds("2024-02-29T12:00:00"), "2024-03-01T12:00:00.001", true},
        {"weekly, six days", upWeekly, Seconds("2024-02-24T12:00:00"), "2024-03-01T12:00:00", false},
        {"weekly, exactly a week", upWeekly, Seconds("2024-02-23T12:00:00"), "2024-03-01T12:00:00", false},
        {"weekly, a second more", upWeekly, Seconds("2024-02-23T11:59:59"), "2024-03-01T12:00:00", true},
        {"monthly, Jan 31 to Feb 28", upMonthly, Seconds("2023-01-31T10:00:00"), "2023-02-28T10:00:00", false},
        {"monthly, Feb 28 a second later", upMonthly, Seconds("2023-01-31T10:00:00"), "2023-02-28T10:00:01", true},
        {"monthly, leap year Feb 28", upMonthly, Seconds("2024-01-31T10:00:00"), "2024-02-28T10:00:01", false},
        {"monthly, leap year Feb 29", upMonthly, Seconds("2024-01-31T10:00:00"), "2024-02-29T10:00:00", false},
        {"monthly, leap year Feb 29 later", upMonthly, Seconds("2024-01-31T10:00:00"), "2024-02-29T10:00:01", true},
        {"monthly, across the year", upMonthly, Seconds("2023-12-15T08:00:00"), "2024-01-15T08:00:00", false},
        {"monthly, across the year later", upMonthly, Seconds("2023-12-15T08:00:00"), "2024-01-15T08:00:00.001", true},
        {"stored 0, daily", upDaily, 0, "2024-03-01T12:00:00", true},
        {"stored 0, weekly", upWeekly, 0, "2024-03-01T12:00:00", true},
        {"stored 0, monthly", upMonthly, 0, "2024-03-01T12:00:00", true},
        {"stored 0, never", upNever, 0, "2024-03-01T12:00:00", false},
        {"last attempt in the future", upDaily, Seconds("2024-03-01T13:00:00"), "2024-03-01T12:00:00", false},
        {"largest stored value", upMonthly, std::numeric_limits<qint64>::max(), "2024-03-01T12:00:00", false},
        {"smallest stored value", upMonthly, std::numeric_limits<qint64>::min(), "2024-03-01T12:00:00", true},
    };
    // An update is due only when strictly more than one period has passed. Exactly a day or a week
    // is not due; one second or millisecond more is. Monthly goes by the calendar at the same time
    // of day: from Jan 31 the mark is Feb 28, or Feb 29 in a leap year. No attempt or a stored 0
    // is due for daily, weekly and monthly. Never, an unknown period or -1 is never due. A future
    // attempt or the qint64 maximum is not due, but the minimum is.
    for (const auto &c : cases)
        EXPECT_EQ(IsUpdateDue(c.period, c.last, LocalClockMsecs(Local(c.now))), c.due) << c.name;
}

} // namespace
