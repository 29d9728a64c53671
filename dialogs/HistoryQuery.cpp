#include "dialogs/HistoryQuery.h"

#include "framework/StringTable.h"
#include "history/HistoryDb.h"
#include "history/HistoryQueries.h"
#include "model/SeriesColors.h"
#include "model/TextHelpers.h"
#include "platform/OleDate.h"
#include "platform/Win32Number.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr unsigned kNoHistoryId = 35003;
constexpr unsigned kNoDeviceSelectedId = 35022;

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

QueriedTimeRange RequestedTimeRange(bool range, int64_t start, int64_t end)
{
    QueriedTimeRange queried;
    if (range) {
        queried = {start, end};
        OrderTimeRange(queried.start, queried.end);
    }
    return queried;
}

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
        return Refused(kHistoryDbClosedId);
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
            HistoryQueryOutcome outcome = Refused(kInvalidDeviceTextId, true);
            outcome.replacesSeries = true;  // the records were already dropped
            return outcome;
        }
        series->deviceId = DecimalValue(request.deviceText);
        if (request.channelIndex > 0) {
            if (request.channelText.empty()) {
                HistoryQueryOutcome outcome = Refused(kInvalidChannelTextId, true);
                outcome.replacesSeries = true;
                return outcome;
            }
            series->channelId = DecimalValue(request.channelText);
        }
    }
    const QueriedTimeRange range = RequestedTimeRange(request.range, request.start, request.end);
    HistoryQueryOutcome outcome;
    outcome.replacesSeries = true;
    outcome.series.push_back(std::move(series));
    outcome.succeeded = QueryHistorySeriesList(outcome.series, range.start, range.end);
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

size_t CountHistoryPoints(const HistorySeriesList& list)
{
    size_t points = 0;
    for (const auto& series : list) {
        points += series->Count();
    }
    return points;
}

std::vector<XlsTableRow> BuildHistoryExportRows(const HistorySeriesList& list)
{
    std::vector<XlsTableRow> rows;
    rows.reserve(std::min(CountHistoryPoints(list), kXlsTableMaxRows));
    for (const auto& series : list) {
        for (size_t i = 0; i < series->Count() && rows.size() < kXlsTableMaxRows; ++i) {
            char value[64];
            std::snprintf(value, sizeof value, "%.2f", series->values[i]);
            rows.push_back({FormatHistoryExportTime(series->times[i]), value});
        }
    }
    return rows;
}

std::string ExportSuccessText(size_t written, size_t total)
{
    std::string text = LoadString(35017);
    if (written < total) {
        char more[160];
        std::snprintf(more, sizeof more, "\n\n工作表行数有限：已导出 %zu 行，共 %zu 行。", written, total);
        text += more;
    }
    return text;
}
