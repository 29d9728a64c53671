/*
 * Converts between OLE dates, calendar fields and Unix seconds. Calendar fields and OLE dates map
 * to each other by pure day arithmetic on the proleptic Gregorian calendar, with no time zone
 * involved. Only the Unix-time functions pass through the C library's local time (localtime_r and
 * mktime), so their results depend on the process's time zone. FormatOleDate reuses the calendar
 * path and hands the fields to strftime.
 */
#include "platform/OleDate.h"

#include <cmath>
#include <ctime>

namespace {

constexpr int64_t kOleEpochDaysBeforeUnix = 25569;  // 1899-12-30 .. 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // January and February count as the end of the previous year, so the leap day falls last in a
    // year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

std::tm ToTm(const CalendarTime& t)
{
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    // strftime takes the weekday for %a and %A from this field and does not compute it.
    tm.tm_wday = t.dayOfWeek;
    return tm;
}

CalendarTime FromTm(const std::tm& tm)
{
    CalendarTime t;
    t.year = tm.tm_year + 1900;
    t.month = tm.tm_mon + 1;
    t.day = tm.tm_mday;
    t.hour = tm.tm_hour;
    t.minute = tm.tm_min;
    t.second = tm.tm_sec;
    t.dayOfWeek = tm.tm_wday;
    return t;
}

}  // namespace

double OleDateFromCalendar(const CalendarTime& t)
{
    const int64_t days = DaysFromCivil(t.year, t.month, t.day) + kOleEpochDaysBeforeUnix;
    // Noon is 43200 / 86400 = 0.5; for days = -1 the result is -1.5, not -0.5.
    const double fraction = (t.hour * 3600.0 + t.minute * 60.0 + t.second) / 86400.0;
    // Before the epoch the fraction counts away from zero, as OLE dates do.
    return days >= 0 ? days + fraction : days - fraction;
}

CalendarTime CalendarFromOleDate(double oleDate)
{
    // Undo the sign convention for negative dates, then round to the nearest second.
    double whole = std::trunc(oleDate);
    // fabs turns the fraction positive for negative dates: -1.5 gives whole -1 and fraction 0.5,
    // so seconds is -86400 + 43200 = -43200.
    double fraction = std::fabs(oleDate - whole);
    // llround can carry a fraction very near 1 into a whole extra day, which the division below
    // passes on to the date.
    int64_t seconds = static_cast<int64_t>(whole) * 86400 + std::llround(fraction * 86400.0);
    // Floor division, so a negative count still gives a second of day from 0 to 86399: -43200
    // gives day -1 and second 43200, which is noon.
    int64_t days = seconds >= 0 ? seconds / 86400 : (seconds - 86399) / 86400;
    int64_t secondOfDay = seconds - days * 86400;
    CalendarTime t;
    CivilFromDays(days - kOleEpochDaysBeforeUnix, t.year, t.month, t.day);
    t.hour = static_cast<int>(secondOfDay / 3600);
    t.minute = static_cast<int>(secondOfDay / 60 % 60);
    t.second = static_cast<int>(secondOfDay % 60);
    // Unix day 0 was a Thursday (4); adding 7 first keeps a negative remainder from giving a
    // negative weekday.
    t.dayOfWeek = static_cast<int>(((days - kOleEpochDaysBeforeUnix) % 7 + 7 + 4) % 7);
    return t;
}

CalendarTime LocalCalendarFromUnixTime(int64_t seconds)
{
    std::time_t tt = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // On failure the default fields, 1899-12-30 00:00, are returned.
    if (!localtime_r(&tt, &tm)) {
        return CalendarTime{};
    }
    return FromTm(tm);
}

int64_t UnixTimeFromLocalCalendar(const CalendarTime& t)
{
    std::tm tm = ToTm(t);
    // Set after ToTm, whose zeroed tm would otherwise force standard time.
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

double OleDateFromUnixTime(int64_t seconds)
{
    return OleDateFromCalendar(LocalCalendarFromUnixTime(seconds));
}

int64_t UnixTimeFromOleDate(double oleDate)
{
    return UnixTimeFromLocalCalendar(CalendarFromOleDate(oleDate));
}

double OleDateNow()
{
    return OleDateFromUnixTime(static_cast<int64_t>(std::time(nullptr)));
}

std::string FormatOleDate(double oleDate, const std::string& format)
{
    const std::tm tm = ToTm(CalendarFromOleDate(oleDate));
    char text[256];
    // strftime gives 0 when the result would not fit in 256 bytes, which yields an empty text.
    const size_t length = std::strftime(text, sizeof text, format.c_str(), &tm);
    return std::string(text, length);
}
