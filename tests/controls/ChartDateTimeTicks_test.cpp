/*
 * Tests how date-time axis ticks are chosen, placed and labelled. ComputeDateTimeTickStep turns a
 * span and an axis length into a calendar unit and multiple. DateTimeFirstTick places the first
 * tick relative to DateTimeTickReference, and DateTimeNextTick walks on up to max. FormatOleDate
 * labels each tick. The helpers below run those calls in that order, so each test can check the
 * ticks as text.
 */
#include "controls/ChartDateTimeTicks.h"

#include "platform/OleDate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// OLE dates count in days, so a second is 1/86400 of a day and an hour is 1/24.
constexpr double kSecond = 1.0 / 86400;
constexpr double kMinute = 1.0 / 1440;
constexpr double kHour = 1.0 / 24;

double At(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return OleDateFromCalendar({year, month, day, hour, minute, second, 0});
}

// Every tick of min..max on a horizontal axis of `length` pixels.
std::vector<double> Ticks(double min, double max, int length)
{
    // The length is split into intervals of about 60 px, and the step is the unit and multiple
    // that covers one interval.
    const DateTimeTickStep step = ComputeDateTimeTickStep(min, max, length, true, {});
    std::vector<double> ticks;
    std::optional<double> tick = DateTimeFirstTick(min, step, DateTimeTickReference());
    // The cap of 1000 ends the loop if a step never passes max. Otherwise the walk stops when
    // DateTimeNextTick returns nothing.
    while (tick && ticks.size() < 1000) {
        ticks.push_back(*tick);
        // max is passed so the walk can stop there. A tick exactly at max is still returned.
        tick = DateTimeNextTick(*tick, step, max);
    }
    return ticks;
}

std::vector<std::string> Labels(const std::vector<double>& ticks, const std::string& format)
{
    std::vector<std::string> labels;
    for (double tick : ticks) {
        labels.push_back(FormatOleDate(tick, format));
    }
    return labels;
}

}  // namespace

// Each expected step is the span per interval rounded up to a whole step. For example, 1 minute on
// 600 px gives 10 intervals of 6 s, which becomes a 10 s step. 30 s on 120 px gives 2 intervals of
// 15 s, which becomes 20 s.
TEST(ChartDateTimeTicks, UnitAndMultipleFromSpanPerInterval)
{
    using U = TimeUnit;
    const double noon = At(2024, 3, 5, 12);
    const struct {
        double span;
        int length;
        DateTimeTickStep expected;
    } cases[] = {
        {1 * kMinute, 600, {U::Seconds, 10}},  // 6 s an interval
        {2 * kSecond, 600, {U::Seconds, 1}},
        {30 * kSecond, 120, {U::Seconds, 20}},  // 15 s
        {5 * kMinute, 600, {U::Minutes, 1}},    // 30 s
        {2 * kHour, 600, {U::Minutes, 30}},     // 12 min
        {20 * kMinute, 600, {U::Minutes, 2}},   // 2 min
        {8 * kHour, 600, {U::Hours, 1}},        // 48 min
        {10 * kHour, 600, {U::Hours, 2}},       // a whole hour counts as hours: 2-hour ticks
        {3.0, 600, {U::Hours, 12}},             // 7.2 h
        {8.0, 600, {U::Days, 1}},               // 19.2 h
        {60.0, 600, {U::Days, 7}},              // 6 days
        {300.0, 600, {U::Months, 1}},           // 30 days
        {1000.0, 600, {U::Months, 4}},          // 100 days
        {3650.0, 600, {U::Years, 2}},           // 365 days
        {1 * kMinute, 30, {U::Minutes, 2}},     // an axis shorter than 60 px counts one interval
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ComputeDateTimeTickStep(noon, noon + c.span, c.length, true, {}), c.expected)
            << c.span * 86400 << " s on " << c.length << " px";
    }
    // An empty range keeps the unit with multiple 1.
    EXPECT_EQ(ComputeDateTimeTickStep(noon, noon, 600, true, {U::Hours, 6}), (DateTimeTickStep{U::Hours, 1}));
}

TEST(ChartDateTimeTicks, LiveMinuteGetsTenSecondTicks)
{
    // The range runs from 11:59:01 to 12:00:01. The first tick, 11:59:00, falls one second before
    // min, because the first tick may lie up to one interval before it.
    const double end = At(2024, 3, 5, 12, 0, 1);
    const std::vector<double> ticks = Ticks(end - kMinute, end, 600);
    EXPECT_EQ(Labels(ticks, AutoDateTimeLabelFormat(TimeUnit::Seconds)),
              (std::vector<std::string>{"11:59:00", "11:59:10", "11:59:20", "11:59:30", "11:59:40", "11:59:50",
                                        "12:00:00"}));
}

TEST(ChartDateTimeTicks, TicksReadAsWholeUnitsWithoutDrift)
{
    // A range starting a hair before 09:40 and walked over many ticks still reads "10:00".
    const double min = At(2024, 3, 5, 9, 40) - 1e-9;
    // 24 hours on 8640 px gives 144 intervals of 10 minutes. That many ticks would expose any
    // floating error that builds up as ticks are added.
    const std::vector<std::string> labels = Labels(Ticks(min, At(2024, 3, 6, 9, 40), 8640), "%H:%M");
    ASSERT_GT(labels.size(), 100u);
    EXPECT_EQ(labels[0], "09:40");
    EXPECT_EQ(labels[2], "10:00");
    for (const std::string& label : labels) {
        EXPECT_EQ(label.back(), '0') << label;
    }
    EXPECT_EQ(labels.back(), "09:40");  // the tick exactly at max counts
}

TEST(ChartDateTimeTicks, WeeklyTicksFallOnSundays)
{
    // 60 days on 600 px gives 6 days an interval, so the step is 7 days. The first Sunday tick, 3
    // March, falls two days before min.
    const std::vector<double> ticks = Ticks(At(2024, 3, 5), At(2024, 5, 4), 600);
    ASSERT_GE(ticks.size(), 8u);
    for (double tick : ticks) {
        const CalendarTime t = CalendarFromOleDate(tick);
        EXPECT_EQ(t.dayOfWeek, 0) << t.year << "-" << t.month << "-" << t.day;
        EXPECT_EQ(t.hour, 0);
    }
    EXPECT_EQ(FormatOleDate(ticks[0], AutoDateTimeLabelFormat(TimeUnit::Days)), "03 Mar");
}

TEST(ChartDateTimeTicks, MonthAndYearTicksStartOnTheFirst)
{
    // About 290 days gives one-month steps. The first tick, 1 March, lies before min on 15 March.
    EXPECT_EQ(Labels(Ticks(At(2024, 3, 15), At(2024, 12, 31), 600), "%b %Y"),
              (std::vector<std::string>{"Mar 2024", "Apr 2024", "May 2024", "Jun 2024", "Jul 2024", "Aug 2024",
                                        "Sep 2024", "Oct 2024", "Nov 2024", "Dec 2024"}));
    // Two-year ticks take their phase from the reference, not from min. Here they fall on odd
    // years, and the first, 2023, lies within one step before the June 2024 min.
    EXPECT_EQ(Labels(Ticks(At(2024, 6, 1), At(2034, 6, 1), 600), "%Y"),
              (std::vector<std::string>{"2023", "2025", "2027", "2029", "2031", "2033"}));
}

TEST(ChartDateTimeTicks, BeforeTheReferenceTheFirstTickIsWithinOneIntervalBeforeMin)
{
    const DateTimeTickStep fourMonths{TimeUnit::Months, 4};
    const double min = At(2020, 6, 10);
    // Four-month ticks in phase with the reference give 1 May, not 1 June, as the last tick at or
    // before 10 June.
    const double first = DateTimeFirstTick(min, fourMonths, DateTimeTickReference());
    EXPECT_EQ(FormatOleDate(first, "%Y-%m-%d %H:%M"), "2020-05-01 00:00");
    const double hourFirst = DateTimeFirstTick(At(2020, 6, 10, 7, 30), {TimeUnit::Hours, 6}, DateTimeTickReference());
    EXPECT_EQ(FormatOleDate(hourFirst, "%Y-%m-%d %H:%M"), "2020-06-10 06:00");
}

TEST(ChartDateTimeTicks, AddMonthsKeepsDayAndTime)
{
    // Adding three months to November crosses into the next year. Subtracting 13 from January
    // crosses back two years.
    EXPECT_EQ(FormatOleDate(AddMonths(At(2023, 11, 1, 8, 30), 3), "%Y-%m-%d %H:%M"), "2024-02-01 08:30");
    EXPECT_EQ(FormatOleDate(AddMonths(At(2023, 1, 1), -1), "%Y-%m-%d"), "2022-12-01");
    EXPECT_EQ(FormatOleDate(AddMonths(At(2023, 1, 1), -13), "%Y-%m-%d"), "2021-12-01");
}

TEST(ChartDateTimeTicks, LabelsRoundToTheNearestSecond)
{
    // A value a hair before 10:00 rounds to 10:00 rather than truncating to 09:59.
    EXPECT_EQ(FormatOleDate(At(2024, 3, 5, 10) - 1e-9, "%H:%M"), "10:00");
    EXPECT_EQ(FormatOleDate(At(2024, 3, 5, 10, 0, 0), "%Y-%m-%d %H:%M:%S"), "2024-03-05 10:00:00");
    EXPECT_STREQ(AutoDateTimeLabelFormat(TimeUnit::Hours), "%H:00");
    EXPECT_STREQ(AutoDateTimeLabelFormat(TimeUnit::Months), "%b %Y");
}

TEST(WhenDateTimeLabelFormat, DaysShowTheDateAndTimesTheDateWhereItIsNew)
{
    using U = TimeUnit;
    struct Case {
        double tick;
        DateTimeTickStep step;
        bool firstShown;
        const char* format;
    };
    // A tick at midnight carries its date even when it is not the first shown. Month and year
    // steps drop the finer fields.
    const Case cases[] = {
        {At(2024, 3, 5, 12), {U::Days, 1}, true, "%Y-%m-%d"},
        {At(2024, 3, 1, 0), {U::Months, 1}, false, "%Y-%m"},
        {At(2024, 1, 1, 0), {U::Years, 1}, false, "%Y"},
        {At(2024, 3, 5, 0), {U::Hours, 6}, false, "%Y-%m-%d"},
        {At(2024, 3, 5, 0), {U::Hours, 6}, true, "%Y-%m-%d"},
        {At(2024, 3, 5, 6), {U::Hours, 6}, false, "%H:%M"},
        {At(2024, 3, 5, 6), {U::Hours, 6}, true, "%Y-%m-%d %H:%M"},
        {At(2024, 3, 5, 6, 0, 10), {U::Seconds, 10}, true, "%Y-%m-%d %H:%M:%S"},
        {At(2024, 3, 5, 6, 0, 10), {U::Seconds, 10}, false, "%H:%M:%S"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(WhenDateTimeLabelFormat(c.tick, c.step, c.firstShown), c.format) << c.format;
    }
}

TEST(CoarserDateTimeTickStep, ClimbsStepsThatKeepTicksOnWholeUnits)
{
    using U = TimeUnit;
    // Each coarser step keeps ticks on whole units. Two hours goes to 3 rather than 4, and a week
    // goes straight to a month.
    const std::pair<DateTimeTickStep, DateTimeTickStep> cases[] = {
        {{U::Seconds, 30}, {U::Minutes, 1}}, {{U::Minutes, 20}, {U::Minutes, 30}}, {{U::Hours, 2}, {U::Hours, 3}},
        {{U::Hours, 12}, {U::Days, 1}},      {{U::Days, 7}, {U::Months, 1}},       {{U::Months, 6}, {U::Years, 1}},
        {{U::Years, 3}, {U::Years, 6}},
    };
    for (const auto& [from, to] : cases) {
        EXPECT_EQ(CoarserDateTimeTickStep(from), to) << static_cast<int>(from.unit) << " x " << from.multiple;
    }
}
