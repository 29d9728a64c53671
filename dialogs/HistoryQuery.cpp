#include "dialogs/HistoryQuery.h"

#include "history/HistoryDb.h"
#include "history/HistoryQueries.h"
#include "model/SeriesColors.h"
#include "model/TextHelpers.h"
#include "platform/OleDate.h"
#include "platform/Win32Number.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned kDatabaseClosedId = 35001;
constexpr unsigned kNoHistoryId = 35003;
constexpr unsigned kNoDeviceSelectedId = 35022;
constexpr unsigned kInvalidDeviceId = 35025;
constexpr unsigned kInvalidChannelId = 35024;

HistoryQueryOutcome Refused(unsigned id, bool focusDevice = false)
{
    HistoryQueryOutcome outcome;
    outcome.refusalId = id;
    outcome.focusDevice = focusDevice;
    return outcome;
}

uint32_t DecimalValue(const std::string& text)
{
    return StrToULong32(text.c_str(), nullptr, 10);
}

}  // namespace

LoggedDevices LoadLoggedDevices(bool (*list)(std::vector<int>&))
{
    LoggedDevices devices;
    if (!g_bHistoryDbOpen) {
        return devices;
    }
    if (!list(devices.ids)) {
        devices.result = LoggedDevices::Result::Failed;
    } else {
        devices.result = devices.ids.empty() ? LoggedDevices::Result::Empty : LoggedDevices::Result::Loaded;
    }
    return devices;
}

HistoryQueryOutcome RunHistoryQuery(const HistoryQueryRequest& request)
{
    if (!g_bHistoryDbOpen) {
        return Refused(kDatabaseClosedId);
    }
    if (!request.haveDeviceIds) {
        return Refused(kNoHistoryId);
    }
    if (request.deviceIndex < 0) {
        return Refused(kNoDeviceSelectedId, true);
    }
    auto series = std::make_unique<HistorySeries>();
    series->station = 1;
    if (request.deviceIndex > 0) {
        if (request.deviceText.empty()) {
            HistoryQueryOutcome outcome = Refused(kInvalidDeviceId, true);
            outcome.replacesSeries = true;  // the records were already dropped
            return outcome;
        }
        series->deviceId = DecimalValue(request.deviceText);
        if (request.channelIndex > 0) {
            if (request.channelText.empty()) {
                HistoryQueryOutcome outcome = Refused(kInvalidChannelId, true);
                outcome.replacesSeries = true;
                return outcome;
            }
            series->channelId = DecimalValue(request.channelText);
        }
    }
    int64_t start = 0;
    int64_t end = 0;
    if (request.range) {
        start = request.start;
        end = request.end;
        OrderTimeRange(start, end);
    }
    HistoryQueryOutcome outcome;
    outcome.replacesSeries = true;
    outcome.series.push_back(std::move(series));
    outcome.succeeded = QueryHistorySeriesList(outcome.series, start, end);
    return outcome;
}

std::string HistoryTickLabelFormat(bool range, int64_t start, int64_t end)
{
    if (!range) {
        return "%Y-%m-%d";
    }
    const int64_t span = std::llabs(end - start);
    const int64_t days = span / 86400;
    const int64_t hours = span / 3600;
    if (days >= 2) {
        return "%Y-%m-%d";
    }
    return hours >= 1 && hours <= 24 ? "%H:%M" : "%H:%M:%S";
}

COLORREF HistorySeriesColor(uint32_t deviceId, uint32_t channelId)
{
    uint32_t k = (deviceId << 4) | channelId;
    if (k >= 252) {
        k -= 252;
    }
    return g_SeriesColors[k % kSeriesColorCount];
}

std::string HistorySeriesName(const HistorySeries& series)
{
    char name[64];
    std::snprintf(name, sizeof name, "S%u-D%u-CH%u", series.station, series.deviceId, series.channelId);
    return name;
}

std::string FormatLocalTime(int64_t seconds)
{
    const CalendarTime t = LocalCalendarFromUnixTime(seconds);
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.year), unsigned(t.month),
                  unsigned(t.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
    return text;
}

std::string FormatHistoryExportTime(double oleDate)
{
    const CalendarTime fields = CalendarFromOleDate(oleDate);
    return FormatLocalTime(fields.year < 1900 ? 0 : UnixTimeFromLocalCalendar(fields));
}

std::vector<XlsTableRow> BuildHistoryExportRows(const HistorySeriesList& list)
{
    std::vector<XlsTableRow> rows;
    for (const auto& series : list) {
        for (size_t i = 0; i < series->Count(); ++i) {
            char value[64];
            std::snprintf(value, sizeof value, "%.2f", series->values[i]);
            rows.push_back({FormatHistoryExportTime(series->times[i]), value});
        }
    }
    return rows;
}
