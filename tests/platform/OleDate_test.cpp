/*
 * Tests conversion between calendar times, OLE date numbers (days since 1899-12-30, with the time
 * of day as the fraction) and Unix time. It also checks rounding to the nearest second and
 * conversion in local time.
 */
#include "platform/OleDate.h"

#include <gtest/gtest.h>

TEST(OleDate, CalendarRoundTrip)
{
    const struct {
        CalendarTime time;
        double ole;
    } cases[] = {
        {{1899, 12, 30, 0, 0, 0, 6}, 0.0},
        {{1900, 1, 1, 12, 0, 0, 1}, 2.5},
        {{2023, 1, 1, 0, 0, 0, 0}, 44927.0},
        {{2024, 3, 5, 18, 0, 0, 2}, 45356.75},
    };
    for (const auto& c : cases) {
        // For example, 18:00 is three quarters of a day, hence the .75 in 45356.75.
        EXPECT_DOUBLE_EQ(OleDateFromCalendar(c.time), c.ole);
        EXPECT_EQ(CalendarFromOleDate(c.ole), c.time);
    }
}

TEST(OleDate, RoundsToNearestSecond)
{
    // 09:59:59.6 reads as 10:00:00.
    const double ole = 45356.0 + (10 * 3600 - 0.4) / 86400.0;
    const CalendarTime t = CalendarFromOleDate(ole);
    EXPECT_EQ(t.hour, 10);
    EXPECT_EQ(t.minute, 0);
    EXPECT_EQ(t.second, 0);
}

TEST(OleDate, UnixTimeInLocalTime)
{
    const int64_t t = 1700000000;
    EXPECT_EQ(UnixTimeFromOleDate(OleDateFromUnixTime(t)), t);
    const CalendarTime local = LocalCalendarFromUnixTime(t);
    // The OLE value made from a Unix time reads back as local time, matching
    // LocalCalendarFromUnixTime.
    EXPECT_EQ(CalendarFromOleDate(OleDateFromUnixTime(t)), local);
}
