#include "history/HistoryQueries.h"

#include "history/HistoryDbAccess.h"
#include "platform/OleDate.h"

namespace {

bool ListDevices(const char* table, std::vector<int>& deviceIds)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        deviceIds.clear();
        CSqliteStatement query = db.Prepare(std::string("SELECT DISTINCT deviceid FROM ") + table +
                                            " ORDER BY deviceid ASC;");
        while (query.Step()) {
            deviceIds.push_back(static_cast<int>(query.ColumnInt64(0)));
        }
        return true;
    });
}

std::string SeriesCondition(const HistorySeries& series, int64_t start, int64_t end)
{
    std::string condition = "station = " + std::to_string(series.station);
    if (series.deviceId != 0) {
        condition += " AND deviceid = " + std::to_string(series.deviceId);
        if (series.channelId != 0) {
            condition += " AND channelid = " + std::to_string(series.channelId);
        }
    }
    if (start != 0) {
        condition += " AND stime >= " + std::to_string(start) + " AND stime <= " + std::to_string(end);
    }
    return condition;
}

}  // namespace

bool ListHistoryDevices(std::vector<int>& deviceIds)
{
    return ListDevices("history", deviceIds);
}

bool ListAlarmDevices(std::vector<int>& deviceIds)
{
    return ListDevices("alarm", deviceIds);
}

bool QueryHistorySeries(HistorySeries& series, int64_t start, int64_t end)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        const std::string condition = SeriesCondition(series, start, end);
        const int64_t count = db.ExecScalar("SELECT COUNT(*) FROM history WHERE " + condition + ";");
        if (count <= 0) {
            return true;
        }
        if (!ResizeSeries(series, static_cast<size_t>(count))) {
            return false;
        }
        // Rows logged between the count and this read are left out: the series keeps its size.
        CSqliteStatement rows = db.Prepare("SELECT stime, pv FROM history WHERE " + condition + " ORDER BY id;");
        for (size_t k = 0; k < series.Count() && rows.Step(); ++k) {
            AddSeriesPoint(series, k, OleDateFromUnixTime(rows.ColumnInt64(0)), rows.ColumnDouble(1));
        }
        return true;
    });
}

bool QueryHistorySeriesList(HistorySeriesList& list, int64_t start, int64_t end)
{
    if (list.empty()) {
        return true;
    }
    if (!g_bHistoryDbOpen) {
        return false;
    }
    bool result = false;
    for (const auto& series : list) {
        if (series) {
            result = QueryHistorySeries(*series, start, end);
        }
    }
    return result;
}
