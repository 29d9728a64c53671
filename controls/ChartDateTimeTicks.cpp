/*
 * Computes the tick grid of a time axis over OLE dates, held as doubles counting days. A step is
 * chosen from the pixels each tick may take. The first tick is snapped down onto that step's grid,
 * counted from the reference date, and later ticks are added one step at a time until past max.
 * Seconds through days are counted as whole seconds in 64-bit integers clamped to ±9e18. Months
 * and years go through calendar fields and AddMonths. Label formats are then picked from the
 * step's unit.
 */
#include "controls/ChartDateTimeTicks.h"

#include "platform/OleDate.h"

#include <algorithm>
#include <cmath>

namespace {

// Half a second in days; adding it before rounding lets a span a hair short of a whole unit, from
// floating rounding, still count as that unit.
constexpr double kHalfSecond = 1.0 / 172800.0;
constexpr double kTickTolerance = 1e-9;  // days; a tick this close past max still counts

// Months and years fall to the default here, but every caller shown deals with them by calendar
// before reaching this.
int64_t SecondsPerUnit(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::Seconds: return 1;
    case TimeUnit::Minutes: return 60;
    case TimeUnit::Hours: return 3600;
    default: return 86400;
    }
}

// Whole units in a span of days, rounded by half a second away from zero.
int64_t WholeUnits(double days, int64_t unitsPerDay)
{
    // Example: a span of 0.1 days in hours gives (0.1 + 0.0000058) × 24 ≈ 2.4001, truncated to 2.
    // The clamp keeps the cast within int64, and a NaN comes out as 9e18 because fmin returns the
    // non-NaN argument.
    const double rounded = (days + (days < 0 ? -kHalfSecond : kHalfSecond)) * static_cast<double>(unitsPerDay);
    constexpr double kLimit = 9.0e18;
    return static_cast<int64_t>(std::fmax(-kLimit, std::fmin(kLimit, std::trunc(rounded))));
}

// Whole units from the reference to a date, rounded by half a second and then down, so
// dates before the reference align the same way as dates after it.
int64_t UnitsSinceReference(double days, int64_t unitsPerDay)
{
    // Floor, not truncation: 0.01 days before the reference in hours is −0.24, which gives −1, so
    // the tick lies before the date; truncation would give 0, after it.
    const double units = std::floor((days + kHalfSecond) * static_cast<double>(unitsPerDay));
    constexpr double kLimit = 9.0e18;
    return static_cast<int64_t>(std::fmax(-kLimit, std::fmin(kLimit, units)));
}

// Rounds down to a multiple, toward minus infinity, so a first tick never lies after min
// by more than the rounding to whole seconds.
int64_t FloorToMultiple(int64_t value, int64_t multiple)
{
    // Example: −7 by 5 gives quotient −1 with remainder −2, so the quotient drops to −2 and the
    // result is −10; 7 by 5 gives 5.
    int64_t quotient = value / multiple;
    if (value % multiple != 0 && value < 0) {
        --quotient;
    }
    return quotient * multiple;
}

double FromWholeSeconds(int64_t seconds) { return static_cast<double>(seconds) / 86400.0; }
// Rounding to the nearest second lets a value made by FromWholeSeconds come back as the same whole
// seconds despite the division by 86400.
int64_t ToWholeSeconds(double oleDate) { return std::llround(oleDate * 86400.0); }

}  // namespace

double DateTimeTickReference()
{
    return OleDateFromCalendar({2023, 1, 1, 0, 0, 0, 0});
}

DateTimeTickStep ComputeDateTimeTickStep(double min, double max, int length, bool horizontal,
                                         DateTimeTickStep previous)
{
    // An empty range has nothing to divide, so only the multiple is reset.
    if (min == max) {
        return {previous.unit, 1};
    }
    // The absolute length is used because the extent may run backwards. Example: 600 pixels
    // horizontally give 10 intervals; fewer than 60 pixels still give one.
    int intervals = (length < 0 ? -length : length) / (horizontal ? 60 : 20);
    if (intervals == 0) {
        intervals = 1;
    }
    const double span = (max - min) / intervals;
    // An infinite or NaN span, as from an infinite bound, keeps the previous step.
    if (!std::isfinite(span)) {
        return previous;
    }
    // Example: one day over 10 intervals is 0.1 days, so s = 8640, m = 144 and h = 2. The hour
    // branch is the first to hold, and it picks 2 hours.
    const int64_t s = WholeUnits(span, 86400);
    const int64_t m = WholeUnits(span, 1440);
    const int64_t h = WholeUnits(span, 24);
    const int64_t d = WholeUnits(span, 1);
    using U = TimeUnit;
    // Each branch rounds its span up to the next step at or above it: 12 seconds give 20 seconds,
    // and 25 seconds give one minute.
    if (s < 60) {
        if (s > 20) return {U::Minutes, 1};
        if (s > 15) return {U::Seconds, 30};
        if (s > 10) return {U::Seconds, 20};
        if (s > 5) return {U::Seconds, 10};
        if (s > 2) return {U::Seconds, 5};
        return {U::Seconds, 1};
    }
    if (m < 60) {
        if (m > 30) return {U::Hours, 1};
        if (m > 10) return {U::Minutes, 30};
        if (m > 5) return {U::Minutes, 10};
        if (m > 2) return {U::Minutes, 5};
        return {U::Minutes, 2};
    }
    if (h < 24) {
        if (h > 12) return {U::Days, 1};
        if (h > 6) return {U::Hours, 12};
        if (h > 2) return {U::Hours, 6};
        return {U::Hours, 2};
    }
    if (d < 31) {
        if (d > 7) return {U::Months, 1};
        if (d > 2) return {U::Days, 7};
        return {U::Days, 2};
    }
    if (d < 365) {
        if (d > 186) return {U::Years, 1};
        if (d > 124) return {U::Months, 6};
        if (d > 62) return {U::Months, 4};
        return {U::Months, 2};
    }
    // Past a year, whole years plus one are used, capped at 1,000,000: 800 days give 800 / 365 + 1
    // = 3 years.
    const int64_t years = d / 365 + 1;
    return {U::Years, years > 1000000 ? 1000000 : static_cast<int>(years)};
}

double DateTimeFirstTick(double min, DateTimeTickStep step, double reference)
{
    // Moving min by 1e-10 days away from zero places a positive min that sits a hair before a
    // whole tick, from rounding, on that tick rather than the one before.
    const double v = min + (min < 0 ? -1e-10 : 1e-10);
    const int64_t multiple = step.multiple > 0 ? step.multiple : 1;
    // Months and years are aligned by calendar fields because their lengths vary. Example: 5-year
    // ticks with min in 2031 are 8 years from the origin, floored to 5, so 2028-01-01; min in 2019
    // gives −4, floored to −5, so 2018.
    if (step.unit == TimeUnit::Months || step.unit == TimeUnit::Years) {
        const CalendarTime at = CalendarFromOleDate(v);
        const CalendarTime origin = CalendarFromOleDate(reference);
        if (step.unit == TimeUnit::Years) {
            return AddMonths(reference, 12 * FloorToMultiple(at.year - origin.year, multiple));
        }
        // Example: min in August 2023 with 6-month ticks is 7 months on, floored to 6, so
        // 2023-07-01.
        const int64_t months = 12 * static_cast<int64_t>(at.year - origin.year) + (at.month - origin.month);
        return AddMonths(reference, FloorToMultiple(months, multiple));
    }
    const int64_t unitSeconds = SecondsPerUnit(step.unit);
    // 86400 / unitSeconds is units per day: 86400, 1440, 24 or 1. The tick is then rebuilt in
    // whole seconds from the reference, so it lands on an exact second.
    const int64_t units = UnitsSinceReference(v - reference, 86400 / unitSeconds);
    return FromWholeSeconds(ToWholeSeconds(reference) + FloorToMultiple(units, multiple) * unitSeconds);
}

std::optional<double> DateTimeNextTick(double current, DateTimeTickStep step, double max)
{
    const int64_t multiple = step.multiple > 0 ? step.multiple : 1;
    double next = 0.0;
    switch (step.unit) {
    case TimeUnit::Months: next = AddMonths(current, multiple); break;
    case TimeUnit::Years: next = AddMonths(current, 12 * multiple); break;
    default: next = FromWholeSeconds(ToWholeSeconds(current) + multiple * SecondsPerUnit(step.unit)); break;
    }
    // The negated comparison also stops on NaN or on a step that did not advance, so tick
    // iteration ends instead of repeating.
    if (!(next > current) || next > max + kTickTolerance) {
        return std::nullopt;
    }
    return next;
}

double AddMonths(double oleDate, int64_t months)
{
    CalendarTime t = CalendarFromOleDate(oleDate);
    // Example: January (index 0) minus one month gives index −1, so yearShift becomes −1 and the
    // month becomes −1 + 12 + 1 = 12, December of the year before.
    int64_t index = t.month - 1 + months;
    int64_t yearShift = index / 12;
    if (index % 12 != 0 && index < 0) {
        --yearShift;
    }
    t.year += static_cast<int>(yearShift);
    t.month = static_cast<int>(index - yearShift * 12) + 1;
    return OleDateFromCalendar(t);
}

const char* AutoDateTimeLabelFormat(TimeUnit unit)
{
    switch (unit) {
    case TimeUnit::Seconds: return "%H:%M:%S";
    case TimeUnit::Minutes: return "%H:%M";
    case TimeUnit::Hours: return "%H:00";
    case TimeUnit::Days: return "%d %b";
    case TimeUnit::Months: return "%b %Y";
    case TimeUnit::Years: return "%Y";
    }
    return "%H:%M";
}

DateTimeTickStep CoarserDateTimeTickStep(DateTimeTickStep step)
{
    using U = TimeUnit;
    // The rungs run from shortest to longest, and the first one longer than the given step is
    // returned. A step not on the ladder moves up too: 7 seconds become 10 seconds.
    static constexpr DateTimeTickStep kLadder[] = {
        {U::Seconds, 1}, {U::Seconds, 2}, {U::Seconds, 5},  {U::Seconds, 10}, {U::Seconds, 15}, {U::Seconds, 20},
        {U::Seconds, 30}, {U::Minutes, 1}, {U::Minutes, 2}, {U::Minutes, 5},  {U::Minutes, 10}, {U::Minutes, 15},
        {U::Minutes, 20}, {U::Minutes, 30}, {U::Hours, 1},  {U::Hours, 2},    {U::Hours, 3},    {U::Hours, 6},
        {U::Hours, 12},   {U::Days, 1},     {U::Days, 2},   {U::Days, 7},     {U::Months, 1},   {U::Months, 2},
        {U::Months, 3},   {U::Months, 4},   {U::Months, 6}, {U::Years, 1},
    };
    const auto seconds = [](DateTimeTickStep s) {
        // The length of a month is averaged over a 365.2425-day year and only orders the steps.
        // Example: 12 hours (43,200 s) move up to one day (86,400 s).
        constexpr double kMonth = 365.2425 * 86400 / 12;
        const double unit = s.unit == U::Months  ? kMonth
                            : s.unit == U::Years ? 12 * kMonth
                                                 : static_cast<double>(SecondsPerUnit(s.unit));
        return unit * std::max(s.multiple, 1);
    };
    for (const DateTimeTickStep& next : kLadder) {
        if (seconds(next) > seconds(step)) {
            return next;
        }
    }
    constexpr int kMostYears = 1000000;
    // Beyond the ladder, years double: 3 years become 6. From 500,000 years up the step is pinned
    // at 1,000,000, so the int never overflows and repeated coarsening ends.
    return {U::Years, step.multiple >= kMostYears / 2 ? kMostYears : 2 * std::max(step.multiple, 1)};
}

const char* WhenDateTimeLabelFormat(double tick, DateTimeTickStep step, bool firstShown)
{
    // Steps of a day or longer always show a date alone, at the precision of their unit.
    switch (step.unit) {
    case TimeUnit::Years: return "%Y";
    case TimeUnit::Months: return "%Y-%m";
    case TimeUnit::Days: return "%Y-%m-%d";
    default: break;
    }
    const bool seconds = step.unit == TimeUnit::Seconds;
    // A tick on a whole day, with its whole seconds divisible by 86400, shows only its date, even
    // when it is the first shown.
    if (ToWholeSeconds(tick) % 86400 == 0) {
        return "%Y-%m-%d";
    }
    // Under sub-day steps only the first tick shown carries its date; the later ones show time
    // alone.
    if (firstShown) {
        return seconds ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d %H:%M";
    }
    return seconds ? "%H:%M:%S" : "%H:%M";
}
