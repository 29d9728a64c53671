#include "history/HistoryQueries.h"

#include "history/HistoryDbAccess.h"
#include "platform/OleDate.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>
#include <tuple>

namespace {

bool UsesIndex(CSqliteDb& db, const std::string& sql)
{
    CSqliteStatement plan = db.Prepare("EXPLAIN QUERY PLAN " + sql);
    while (plan.Step()) {
        if (plan.ColumnText(3).find("INDEX") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The distinct values of `column` in `table` among the rows of `where` (" AND ..." or empty),
// ascending: one index seek per value where an index leads with the column, else one scan.
std::vector<int64_t> DistinctValues(CSqliteDb& db, const std::string& table, const std::string& column,
                                    const std::string& where)
{
    std::vector<int64_t> values;
    const std::string seekSql = "SELECT " + column + " FROM " + table + " WHERE " + column + " > ?1" + where +
                                " ORDER BY " + column + " LIMIT 1;";
    if (!UsesIndex(db, seekSql)) {
        CSqliteStatement rows = db.Prepare("SELECT DISTINCT " + column + " FROM " + table + " WHERE " + column +
                                           " IS NOT NULL" + where + " ORDER BY " + column + ";");
        while (rows.Step()) {
            values.push_back(rows.ColumnInt64(0));
        }
        return values;
    }
    CSqliteStatement seek = db.Prepare(seekSql);
    int64_t after = std::numeric_limits<int64_t>::min();
    for (;;) {
        seek.Reset();
        seek.BindInt64(1, after);
        if (!seek.Step()) {
            return values;
        }
        after = seek.ColumnInt64(0);
        values.push_back(after);
    }
}

bool ListDevices(const char* table, std::vector<int>& deviceIds)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        deviceIds.clear();
        for (int64_t id : DistinctValues(db, table, "deviceid", "")) {
            deviceIds.push_back(static_cast<int>(id));
        }
        return true;
    });
}

std::string SeriesCondition(const HistorySeries& series)
{
    std::string condition = "station = " + std::to_string(series.station);
    if (series.deviceId != 0) {
        condition += " AND deviceid = " + std::to_string(series.deviceId);
        if (series.channelId != 0) {
            condition += " AND channelid = " + std::to_string(series.channelId);
        }
    }
    return condition;
}

std::string RangeCondition(int64_t start, int64_t end)
{
    if (start == 0) {
        return {};
    }
    return " AND stime >= " + std::to_string(start) + " AND stime <= " + std::to_string(end);
}

bool Cancelled(const HistoryDrawing& drawing)
{
    return drawing.cancel && drawing.cancel->load();
}

// The first or the last logged time of the series inside the range.
std::optional<int64_t> EdgeTime(CSqliteDb& db, const std::string& where, const char* order)
{
    CSqliteStatement edge = db.Prepare("SELECT stime FROM history WHERE " + where + " ORDER BY stime " + order +
                                       " LIMIT 1;");
    if (!edge.Step()) {
        return std::nullopt;
    }
    return edge.ColumnInt64(0);
}

// The rows of one slice of the time range.
struct Slice {
    int64_t count = 0;
    double minValue = 0;
    double maxValue = 0;
    int64_t firstTime = 0;
    int64_t lastTime = 0;

    void Add(int64_t stime, double value)
    {
        if (count++ == 0) {
            minValue = maxValue = value;
            firstTime = lastTime = stime;
            return;
        }
        minValue = std::min(minValue, value);
        maxValue = std::max(maxValue, value);
        firstTime = std::min(firstTime, stime);
        lastTime = std::max(lastTime, stime);
    }
};

// Equal slices of [first, last], at most `columns` of them, each at least a second long.
struct SliceGrid {
    int64_t first = 0;
    int64_t width = 1;
    size_t count = 0;

    SliceGrid(int64_t first, int64_t last, unsigned columns) : first(first)
    {
        const int64_t slices = std::max<int64_t>(columns, 1);
        width = std::max<int64_t>((last - first + slices) / slices, 1);
        count = static_cast<size_t>((last - first) / width + 1);
    }

    // The slice of a time; count when it lies outside.
    size_t Of(int64_t stime) const
    {
        const int64_t i = (stime - first) / width;
        return stime >= first && i < static_cast<int64_t>(count) ? static_cast<size_t>(i) : count;
    }
};

constexpr int64_t kRowsBetweenCancelChecks = 65536;

// With an index over the series' rows the engine aggregates each slice over its stretch of
// the index, one statement per slice; without one, a single pass over the table fills the
// slices. Both stop between two statements or row batches when cancelled (false).
bool ReadSlices(CSqliteDb& db, const std::string& where, const SliceGrid& grid, const HistoryDrawing& drawing,
                std::vector<Slice>& slices)
{
    slices.assign(grid.count, Slice{});
    const std::string sliceSql = "SELECT count(*), min(pv), max(pv), min(stime), max(stime) FROM history WHERE " +
                                 where + " AND stime >= ?1 AND stime < ?2;";
    if (UsesIndex(db, sliceSql)) {
        CSqliteStatement slice = db.Prepare(sliceSql);
        for (size_t i = 0; i < grid.count; ++i) {
            if (Cancelled(drawing)) {
                return false;
            }
            slice.Reset();
            slice.BindInt64(1, grid.first + static_cast<int64_t>(i) * grid.width);
            slice.BindInt64(2, grid.first + static_cast<int64_t>(i + 1) * grid.width);
            if (slice.Step() && slice.ColumnInt64(0) > 0) {
                slices[i] = {slice.ColumnInt64(0), slice.ColumnDouble(1), slice.ColumnDouble(2), slice.ColumnInt64(3),
                             slice.ColumnInt64(4)};
            }
        }
        return true;
    }
    CSqliteStatement rows = db.Prepare("SELECT stime, pv FROM history WHERE " + where + ";");
    for (int64_t n = 1; rows.Step(); ++n) {
        if (n % kRowsBetweenCancelChecks == 0 && Cancelled(drawing)) {
            return false;
        }
        const int64_t stime = rows.ColumnInt64(0);
        if (const size_t i = grid.Of(stime); i < grid.count) {
            slices[i].Add(stime, rows.ColumnDouble(1));
        }
    }
    return !Cancelled(drawing);
}

// The series gets the lowest value of every slice at its first time and the highest at its
// last; false when the points cannot be allocated.
bool FillSeries(HistorySeries& series, const std::vector<Slice>& slices)
{
    size_t points = 0;
    uint64_t rows = 0;
    for (const Slice& slice : slices) {
        points += slice.count == 0 ? 0 : slice.count == 1 ? 1 : 2;
        rows += static_cast<uint64_t>(slice.count);
    }
    if (!ResizeSeries(series, points)) {
        return false;
    }
    series.rows = rows;
    size_t k = 0;
    for (const Slice& slice : slices) {
        if (slice.count > 0) {
            AddSeriesPoint(series, k++, OleDateFromUnixTime(slice.firstTime), slice.minValue);
        }
        if (slice.count > 1) {
            AddSeriesPoint(series, k++, OleDateFromUnixTime(slice.lastTime), slice.maxValue);
        }
    }
    return true;
}

// From this many series of one device and channel each over all dates, one pass over the
// table costs less than reading each series' rows through the index, which visits nearly
// every page of the table once per series.
constexpr size_t kSeriesForOnePass = 8;

bool DrawsInOnePass(const HistorySeriesList& list, int64_t start)
{
    size_t series = 0;
    for (const auto& entry : list) {
        if (entry && (entry->deviceId == 0 || entry->channelId == 0)) {
            return false;
        }
        series += entry ? 1 : 0;
    }
    return start == 0 && series >= kSeriesForOnePass;
}

// Draws every series of the list over all dates in one pass over the table.
bool QueryHistorySeriesInOnePass(HistorySeriesList& list, const HistoryDrawing& drawing)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        struct Drawn {
            HistorySeries* series;
            SliceGrid grid;
            std::vector<Slice> slices;
        };
        std::map<std::tuple<int64_t, int64_t, int64_t>, Drawn> drawn;
        for (const auto& series : list) {
            if (!series) {
                continue;
            }
            const std::string where = SeriesCondition(*series);
            const std::optional<int64_t> first = EdgeTime(db, where, "ASC");
            const std::optional<int64_t> last = first ? EdgeTime(db, where, "DESC") : std::nullopt;
            if (first && last) {
                SliceGrid grid(*first, *last, drawing.columns);
                drawn.try_emplace({series->station, series->deviceId, series->channelId},
                                  Drawn{series.get(), grid, std::vector<Slice>(grid.count)});
            }
        }
        CSqliteStatement rows = db.Prepare("SELECT station, deviceid, channelid, stime, pv FROM history;");
        for (int64_t n = 1; rows.Step(); ++n) {
            if (n % kRowsBetweenCancelChecks == 0 && Cancelled(drawing)) {
                return false;
            }
            const auto found = drawn.find({rows.ColumnInt64(0), rows.ColumnInt64(1), rows.ColumnInt64(2)});
            if (found == drawn.end()) {
                continue;
            }
            const int64_t stime = rows.ColumnInt64(3);
            if (const size_t i = found->second.grid.Of(stime); i < found->second.grid.count) {
                found->second.slices[i].Add(stime, rows.ColumnDouble(4));
            }
        }
        if (Cancelled(drawing)) {
            return false;
        }
        for (auto& [key, entry] : drawn) {
            if (!FillSeries(*entry.series, entry.slices)) {
                return false;
            }
        }
        return true;
    });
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

bool ListHistoryChannels(uint32_t deviceId, std::vector<HistoryChannel>& channels)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        channels.clear();
        std::vector<int64_t> devices{deviceId};
        if (deviceId == 0) {
            devices = DistinctValues(db, "history", "deviceid", "");
        }
        for (int64_t device : devices) {
            const std::string ofDevice = " AND deviceid = " + std::to_string(device);
            for (int64_t channel : DistinctValues(db, "history", "channelid", ofDevice)) {
                channels.push_back({static_cast<uint32_t>(device), static_cast<uint32_t>(channel)});
            }
        }
        return true;
    });
}

bool QueryHistorySeries(HistorySeries& series, int64_t start, int64_t end, const HistoryDrawing& drawing)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        const std::string where = SeriesCondition(series) + RangeCondition(start, end);
        const std::optional<int64_t> first = EdgeTime(db, where, "ASC");
        const std::optional<int64_t> last = first ? EdgeTime(db, where, "DESC") : std::nullopt;
        if (!first || !last) {
            return true;
        }
        std::vector<Slice> slices;
        return ReadSlices(db, where, SliceGrid(*first, *last, drawing.columns), drawing, slices) &&
               FillSeries(series, slices);
    });
}

bool QueryHistorySeriesList(HistorySeriesList& list, int64_t start, int64_t end, const HistoryDrawing& drawing)
{
    if (list.empty()) {
        return true;
    }
    if (!g_bHistoryDbOpen) {
        return false;
    }
    if (DrawsInOnePass(list, start)) {
        return QueryHistorySeriesInOnePass(list, drawing);
    }
    bool result = false;
    for (const auto& series : list) {
        if (series) {
            result = QueryHistorySeries(*series, start, end, drawing);
            if (!result) {
                return false;
            }
        }
    }
    return result;
}

bool ReadHistoryRows(const HistorySeriesList& list, int64_t start, int64_t end, size_t limit,
                     const HistoryRowSink& row)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        size_t left = limit;
        for (const auto& series : list) {
            if (!series || left == 0) {
                continue;
            }
            CSqliteStatement rows = db.Prepare("SELECT stime, pv FROM history WHERE " + SeriesCondition(*series) +
                                               RangeCondition(start, end) + " ORDER BY stime LIMIT " +
                                               std::to_string(left) + ";");
            while (left > 0 && rows.Step()) {
                row(*series, rows.ColumnInt64(0), rows.ColumnDouble(1));
                --left;
            }
        }
        return true;
    });
}
