#pragma once
#include <cstdint>
#include <string>

// OLE dates: days since 1899-12-30 00:00 in local time, the fraction being the time of day.
struct CalendarTime {
    int year = 1899;
    int month = 12;  // 1..12
    int day = 30;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
    int dayOfWeek = 6;  // 0 = Sunday
    bool operator==(const CalendarTime&) const = default;
};

// Calendar fields to an OLE date; no time zone is involved.
double OleDateFromCalendar(const CalendarTime& t);
// OLE date to calendar fields, rounded to the nearest second.
CalendarTime CalendarFromOleDate(double oleDate);

// Seconds since 1970 (UTC) to an OLE date in local time, and back.
double OleDateFromUnixTime(int64_t seconds);
int64_t UnixTimeFromOleDate(double oleDate);

// Local calendar fields of seconds since 1970, and back (mktime with DST decided by the system).
CalendarTime LocalCalendarFromUnixTime(int64_t seconds);
int64_t UnixTimeFromLocalCalendar(const CalendarTime& t);

// An OLE date as text through strftime (C locale expected: "%b" is "Jan".."Dec").
std::string FormatOleDate(double oleDate, const std::string& format);

// The current time as an OLE date in local time.
double OleDateNow();
