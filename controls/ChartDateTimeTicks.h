#pragma once
#include "platform/OleDate.h"
#include <cstdint>
#include <optional>
#include <string>

// Ticks of a time axis whose values are OLE dates: whole seconds, minutes, hours, days,
// months or years, counted from a fixed reference date.
enum class TimeUnit { Seconds = 0, Minutes, Hours, Days, Months, Years };

struct DateTimeTickStep {
    TimeUnit unit = TimeUnit::Minutes;
    int multiple = 1;  // units between two ticks
    bool operator==(const DateTimeTickStep&) const = default;
};

// Origin of the tick grid: 2023-01-01 00:00:00 (a Sunday, so weekly ticks fall on Sundays).
double DateTimeTickReference();

// The unit and multiple for min..max over an extent of `length` pixels: one tick per 60
// pixels on a horizontal axis, per 20 on a vertical one. An empty range keeps the unit of
// `previous` with multiple 1.
DateTimeTickStep ComputeDateTimeTickStep(double min, double max, int length, bool horizontal,
                                         DateTimeTickStep previous);

// The tick at or just before min on the grid of `step` counted from `reference`.
double DateTimeFirstTick(double min, DateTimeTickStep step, double reference);

// The tick `step` after `current`, or nothing past max.
std::optional<double> DateTimeNextTick(double current, DateTimeTickStep step, double max);

// The date `months` calendar months later (earlier when negative), same day and time.
double AddMonths(double oleDate, int64_t months);

// The next coarser step whose ticks still fall on whole units of the next larger unit: 1, 2,
// 5, 10, 15, 20, 30 seconds or minutes; 1, 2, 3, 6, 12 hours; 1, 2, 7 days; 1, 2, 3, 4, 6
// months; then years, doubling.
DateTimeTickStep CoarserDateTimeTickStep(DateTimeTickStep step);

// The format of a label that says when its tick is: ticks a day or more apart show their date
// (month, year); closer ticks show the time of day, the first tick shown with its date and a
// tick at midnight the date alone.
const char* WhenDateTimeLabelFormat(double tick, DateTimeTickStep step, bool firstShown);

// The label format that follows the tick unit ("%H:%M:%S" for seconds ... "%Y" for years).
const char* AutoDateTimeLabelFormat(TimeUnit unit);

