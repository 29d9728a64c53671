#pragma once
#include "dialogs/XlsExport.h"
#include "history/HistorySeries.h"
#include "platform/ColorRef.h"

#include <cstdint>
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
};

struct HistoryQueryOutcome {
    unsigned refusalId = 0;        // string id of the refusal box; 0 when the query ran
    bool focusDevice = false;      // the refusal puts the focus on the device combo
    bool replacesSeries = false;   // the dialog's records are replaced by `series`
    HistorySeriesList series;
    bool succeeded = false;        // the wParam of WM_HISTORY_QUERY_DONE
};

// Checks the request, builds the one record to query and queries it.
HistoryQueryOutcome RunHistoryQuery(const HistoryQueryRequest& request);

// The bottom axis' label format for the pickers' range (or all dates).
std::string HistoryTickLabelFormat(bool range, int64_t start, int64_t end);

// The curve colour of a record: entry k % 12 of g_SeriesColors, k = (device << 4) | channel,
// less 252 from 252 on.
COLORREF HistorySeriesColor(uint32_t deviceId, uint32_t channelId);
// "S%u-D%u-CH%u".
std::string HistorySeriesName(const HistorySeries& series);

// Seconds since 1970 as local time, "YYYY-MM-DD hh:mm:ss".
std::string FormatLocalTime(int64_t seconds);
// A point's time as the export writes it: "YYYY-MM-DD hh:mm:ss" in local time.
std::string FormatHistoryExportTime(double oleDate);
// The number of points of every record.
size_t CountHistoryPoints(const HistorySeriesList& list);
// One row per point of every record, in order, as far as a sheet takes them: time and
// "%.2f" value; the points past kXlsTableMaxRows are not formatted.
std::vector<XlsTableRow> BuildHistoryExportRows(const HistorySeriesList& list);
// The box after a written export: "导出成功！", followed, when the sheet could not take every
// one of the `total` rows, by how many it took.
std::string ExportSuccessText(size_t written, size_t total);
