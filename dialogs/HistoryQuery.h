#pragma once
#include "controls/ChartPointStore.h"
#include "dialogs/XlsExport.h"
#include "history/HistoryQueries.h"
#include "history/HistorySeries.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The decisions of the history-curve dialog, apart from its widgets. The query and the
// device list run on worker threads: they get copies of what the controls showed and hand
// back outcomes that the dialog applies on the UI thread.

// Refusals both history dialogs show (string ids).
constexpr unsigned kHistoryDbClosedId = 35001;
constexpr unsigned kInvalidDeviceTextId = 35025;
constexpr unsigned kInvalidChannelTextId = 35024;

// The time range a query reads: the pickers' times in order with 指定范围, else 0 and 0 (all dates).
struct QueriedTimeRange {
    int64_t start = 0;
    int64_t end = 0;
};
QueriedTimeRange RequestedTimeRange(bool range, int64_t start, int64_t end);

// The device ids a history dialog offers, read when it opens.
struct LoggedDevices {
    enum class Result { DatabaseClosed, Failed, Empty, Loaded };
    Result result = Result::DatabaseClosed;
    std::vector<int> ids;  // ascending; on a failure the ids read before it
};
// `list` is ListHistoryDevices or ListAlarmDevices.
LoggedDevices LoadLoggedDevices(bool (*list)(std::vector<int>&));

// What the query reads from the controls when 查询 is clicked.
struct HistoryQueryRequest {
    bool haveDeviceIds = false;  // the device list loaded at least one id
    int deviceIndex = -1;        // -1 none, 0 "全部"
    std::string deviceText;      // the device combo's text at deviceIndex
    int channelIndex = 0;        // 0 "全部"
    std::string channelText;
    bool range = false;  // 指定范围 checked
    int64_t start = 0;   // the pickers, seconds since 1970
    int64_t end = 0;
    unsigned columns = HistoryDrawing::kDefaultColumns;  // the chart's width in pixels
    std::shared_ptr<const std::atomic<bool>> cancel;     // set by the dialog's 取消
};

struct HistoryQueryOutcome {
    unsigned refusalId = 0;        // string id of the refusal box; 0 when the query ran
    bool focusDevice = false;      // the refusal puts the focus on the device combo
    bool replacesSeries = false;   // the dialog's records are replaced by `series`
    HistorySeriesList series;
    bool succeeded = false;        // the wParam of WM_HISTORY_QUERY_DONE
    bool cancelled = false;        // stopped by the user: nothing is replaced or reported
    QueriedTimeRange range;        // what `series` were read over
    std::vector<ChartPointStore> points;  // ChartPointsOf(series), when the dialog's job built them
};

// Checks the request, builds one record per logged channel of the chosen device and channel
// ("全部" stands for every one) and draws them.
HistoryQueryOutcome RunHistoryQuery(const HistoryQueryRequest& request);

// A finer drawing of the records of a query over the part of the time axis the user zoomed
// or panned to; `cancel` (may be null) stops it.
struct HistoryDetailRequest {
    std::vector<HistoryChannel> channels;
    QueriedTimeRange range;
    unsigned columns = HistoryDrawing::kDefaultColumns;
};
struct HistoryDetailOutcome {
    bool succeeded = false;
    HistorySeriesList series;  // one per channel of the request, in its order
    std::vector<ChartPointStore> points;  // ChartPointsOf(series), when the dialog's job built them
};
HistoryDetailOutcome RunHistoryDetailQuery(const HistoryDetailRequest& request, const std::atomic<bool>* cancel);
// The part of the time range [start, end] (seconds) that lies inside what a query read: all of
// it for a query of all dates; nothing (start > end) when they do not meet.
QueriedTimeRange WithinQueried(QueriedTimeRange wanted, QueriedTimeRange queried);
// The channels the records of a result stand for.
std::vector<HistoryChannel> ChannelsOfSeries(const HistorySeriesList& list);

// The records' points as the chart takes them, one store per record: built on the query's
// thread, they leave the window only the hand-over.
std::vector<ChartPointStore> ChartPointsOf(const HistorySeriesList& list);

// The value range that shows every point of the records with a margin of a twentieth of it
// on each side (a flat curve gets 1 above and below); nothing without points.
struct ValueRange {
    double min = 0;
    double max = 0;
};
std::optional<ValueRange> FittedValueRange(const HistorySeriesList& list);

// Seconds since 1970 as local time, "YYYY-MM-DD hh:mm:ss".
std::string FormatLocalTime(int64_t seconds);
// The logged rows the records stand for.
size_t CountHistoryRows(const HistorySeriesList& list);
// The logged rows of the records over `range` in time order across the records (rows of one
// time in record order), the earliest as far as a sheet takes them: time and "%.2f" value, and
// the record's name ("D1-CH1") when there are several records. False when the database failed; `rows` then holds those read before.
bool BuildHistoryExportRows(const HistorySeriesList& list, QueriedTimeRange range, std::vector<XlsTableRow>& rows);
// The box after a written export: "导出成功！", followed, when the sheet could not take every
// one of the `total` rows, by how many it took.
std::string ExportSuccessText(size_t written, size_t total);
