/*
 * Runs history queries and shapes their results. RunHistoryQuery checks the open database and the
 * request, reads device and channel from the picked texts, lists a device's channels when no
 * channel is named and reads every series. RunHistoryDetailQuery rereads given channels over a
 * given range. The other helpers turn a HistorySeriesList into point stores, a padded value range,
 * channel lists and worksheet rows with their success text. No code here touches widgets; refusal
 * ids and the flags in an outcome tell the caller what to show.
 */
#include "dialogs/HistoryQuery.h"

#include "dialogs/LedTileFace.h"
#include "framework/StringTable.h"
#include "history/HistoryDb.h"
#include "model/TextHelpers.h"
#include "platform/OleDate.h"
#include "platform/Win32Number.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// String-table ids that this file passes as refusalId; the other ids come from its headers.
constexpr unsigned kNoHistoryId = 35003;
constexpr unsigned kNoDeviceSelectedId = 35022;

HistoryQueryOutcome Refused(unsigned id, bool focusDevice = false)
{
    HistoryQueryOutcome outcome;
    outcome.refusalId = id;
    // focusDevice is set only for refusals about the device or channel choice.
    outcome.focusDevice = focusDevice;
    return outcome;
}

uint32_t DecimalValue(const std::string& text)
{
    // Parses base 10 with no end pointer, so trailing characters are not checked.
    return StrToULong32(text.c_str(), nullptr, 10);
}

HistorySeriesList SeriesOfChannels(const std::vector<HistoryChannel>& channels)
{
    HistorySeriesList list;
    for (const HistoryChannel& channel : channels) {
        auto series = std::make_unique<HistorySeries>();
        // Every series built here is on station 1.
        series->station = 1;
        series->deviceId = channel.deviceId;
        series->channelId = channel.channelId;
        list.push_back(std::move(series));
    }
    return list;
}

}  // namespace

QueriedTimeRange RequestedTimeRange(bool range, int64_t start, int64_t end)
{
    QueriedTimeRange queried;
    // Without range, the returned range is left default-constructed.
    if (range) {
        queried = {start, end};
        OrderTimeRange(queried.start, queried.end);
    }
    return queried;
}

LoggedDevices LoadLoggedDevices(bool (*list)(std::vector<int>&))
{
    LoggedDevices devices;
    // With the database closed, list is never called and the result keeps its defaults.
    if (!g_bHistoryDbOpen) {
        return devices;
    }
    if (!list(devices.ids)) {
        devices.result = LoggedDevices::Result::Failed;
    } else {
        // A list that works but is empty is kept apart from a failed one.
        devices.result = devices.ids.empty() ? LoggedDevices::Result::Empty : LoggedDevices::Result::Loaded;
    }
    return devices;
}

HistoryQueryOutcome RunHistoryQuery(const HistoryQueryRequest& request)
{
    if (!g_bHistoryDbOpen) {
        return Refused(kHistoryDbClosedId);
    }
    // Checks run from database to device: no open database, no device ids, then no device picked
    // (index -1), each refused before any read.
    if (!request.haveDeviceIds) {
        return Refused(kNoHistoryId);
    }
    if (request.deviceIndex < 0) {
        return Refused(kNoDeviceSelectedId, true);
    }
    uint32_t deviceId = 0;
    uint32_t channelId = 0;
    // Index 0 leaves deviceId at 0, and channel index 0 likewise leaves channelId at 0; only
    // higher indexes read the texts.
    if (request.deviceIndex > 0) {
        if (request.deviceText.empty()) {
            HistoryQueryOutcome outcome = Refused(kInvalidDeviceTextId, true);
            outcome.replacesSeries = true;  // the records were already dropped
            return outcome;
        }
        // e.g. "12" gives device 12.
        deviceId = DecimalValue(request.deviceText);
        if (request.channelIndex > 0) {
            if (request.channelText.empty()) {
                HistoryQueryOutcome outcome = Refused(kInvalidChannelTextId, true);
                outcome.replacesSeries = true;
                return outcome;
            }
            channelId = DecimalValue(request.channelText);
        }
    }
    HistoryQueryOutcome outcome;
    outcome.range = RequestedTimeRange(request.range, request.start, request.end);
    std::vector<HistoryChannel> channels{{deviceId, channelId}};
    // Only with no channel named is ListHistoryChannels asked for the device's channels; on
    // failure no series is read and only cancelled is set.
    if (channelId == 0 && !ListHistoryChannels(deviceId, channels)) {
        // A cancel ends the listing's statement too.
        outcome.cancelled = request.cancel && request.cancel->load();
        return outcome;
    }
    outcome.series = SeriesOfChannels(channels);
    // The query gets the cancel flag as a raw pointer; request holds the shared flag for the whole
    // call.
    const HistoryDrawing drawing{request.columns, request.cancel.get()};
    outcome.succeeded = QueryHistorySeriesList(outcome.series, outcome.range.start, outcome.range.end, drawing);
    outcome.cancelled = request.cancel && request.cancel->load();
    // A failed query leaves the records (and the chart drawn from them) as they were.
    outcome.replacesSeries = outcome.succeeded && !outcome.cancelled;
    return outcome;
}

HistoryDetailOutcome RunHistoryDetailQuery(const HistoryDetailRequest& request, const std::atomic<bool>* cancel)
{
    HistoryDetailOutcome outcome;
    outcome.series = SeriesOfChannels(request.channels);
    outcome.succeeded = QueryHistorySeriesList(outcome.series, request.range.start, request.range.end,
                                               HistoryDrawing{request.columns, cancel});
    return outcome;
}

QueriedTimeRange WithinQueried(QueriedTimeRange wanted, QueriedTimeRange queried)
{
    // A range of 0 to 0 means the query had no limits, so wanted passes as it is; otherwise it is
    // clipped, e.g. wanted 100..500 within 200..400 gives 200..400.
    if (queried.start == 0 && queried.end == 0) {
        return wanted;
    }
    return {std::max(wanted.start, queried.start), std::min(wanted.end, queried.end)};
}

std::vector<HistoryChannel> ChannelsOfSeries(const HistorySeriesList& list)
{
    std::vector<HistoryChannel> channels;
    for (const auto& series : list) {
        // Kept in the list's order, so index i of both names the same series.
        channels.push_back({series->deviceId, series->channelId});
    }
    return channels;
}

std::vector<ChartPointStore> ChartPointsOf(const HistorySeriesList& list)
{
    // One point store per series, in list order, each filled in a single batch of Count() points.
    std::vector<ChartPointStore> points(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        const HistorySeries& record = *list[i];
        points[i].AppendBatch(record.times.data(), record.values.data(), static_cast<uint32_t>(record.Count()));
    }
    return points;
}

std::optional<ValueRange> FittedValueRange(const HistorySeriesList& list)
{
    std::optional<ValueRange> range;
    for (const auto& series : list) {
        for (double value : series->values) {
            // The first value seeds both ends; a series with no values adds nothing, and no values
            // at all give none.
            if (!range) {
                range = ValueRange{value, value};
            }
            range->min = std::min(range->min, value);
            range->max = std::max(range->max, value);
        }
    }
    if (range) {
        // A twentieth of the spread is added on each side: 10..30 becomes 9..31, and a flat 25
        // becomes 24..26.
        const double margin = range->max > range->min ? (range->max - range->min) / 20 : 1.0;
        range->min -= margin;
        range->max += margin;
    }
    return range;
}

std::string FormatLocalTime(int64_t seconds)
{
    const CalendarTime t = LocalCalendarFromUnixTime(seconds);
    char text[64];
    // Local time as zero-padded YYYY-MM-DD hh:mm:ss.
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned(t.year), unsigned(t.month),
                  unsigned(t.day), unsigned(t.hour), unsigned(t.minute), unsigned(t.second));
    return text;
}

size_t CountHistoryRows(const HistorySeriesList& list)
{
    size_t rows = 0;
    for (const auto& series : list) {
        // Adds each series' rows field.
        rows += series->rows;
    }
    return rows;
}

bool BuildHistoryExportRows(const HistorySeriesList& list, QueriedTimeRange range, std::vector<XlsTableRow>& rows)
{
    rows.clear();
    // The reservation is capped at kXlsTableMaxRows, the same limit passed to ReadHistoryRows.
    rows.reserve(std::min(CountHistoryRows(list), kXlsTableMaxRows));
    // A third column naming the channel is added only when more than one series is exported.
    const bool named = list.size() > 1;
    return ReadHistoryRows(list, range.start, range.end, kXlsTableMaxRows,
                           [&rows, named](const HistorySeries& series, int64_t stime, double pv) {
                               char value[64];
                               // Values keep two decimals, e.g. 23.456 gives "23.46".
                               std::snprintf(value, sizeof value, "%.2f", pv);
                               XlsTableRow row{FormatLocalTime(stime), value};
                               if (named) {
                                   row.push_back(FormatChannelTitle(static_cast<int>(series.deviceId),
                                                                    series.channelId));
                               }
                               rows.push_back(std::move(row));
                           });
}

std::string ExportSuccessText(size_t written, size_t total)
{
    std::string text = LoadString(35017);
    // When rows were cut, e.g. 1000 written of 1200, a note with both counts is appended.
    if (written < total) {
        char more[160];
        std::snprintf(more, sizeof more, "\n\n工作表行数有限：已导出 %zu 行，共 %zu 行。", written, total);
        text += more;
    }
    return text;
}
