#include "history/HistoryQueries.h"

#include "history/HistoryDbAccess.h"
#include "history/HistoryDbSharedRead.h"
#include "history/HistorySlices.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <queue>
#include <tuple>

namespace {

std::string QueryPlan(CSqliteDb& db, const std::string& sql)
{
    CSqliteStatement plan = db.Prepare("EXPLAIN QUERY PLAN " + sql);
    std::string details;
    while (plan.Step()) {
        details += plan.ColumnText(3) + "\n";
    }
    return details;
}

bool UsesIndex(CSqliteDb& db, const std::string& sql)
{
    return QueryPlan(db, sql).find("INDEX") != std::string::npos;
}

// The distinct values of `column` in the one table `table` among the rows of `where`
// (" AND ..." or empty), ascending: one index seek per value where an index leads with the
// column, else one scan.
std::vector<int64_t> DistinctValuesOfTable(CSqliteDb& db, const std::string& table, const std::string& column,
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

// The same over what `table` reads: a view over two tables is sought table by table, each
// with its own index, never through the view.
std::vector<int64_t> DistinctValues(CSqliteDb& db, const std::string& table, const std::string& column,
                                    const std::string& where)
{
    std::vector<int64_t> values;
    for (const std::string& part : TablesBehind(db, table)) {
        const std::vector<int64_t> more = DistinctValuesOfTable(db, part, column, where);
        std::vector<int64_t> merged;
        std::set_union(values.begin(), values.end(), more.begin(), more.end(), std::back_inserter(merged));
        values = std::move(merged);
    }
    return values;
}



// Seconds since 1970, both ends included.
struct TimeSpan {
    int64_t from = 0;
    int64_t to = 0;
};

// A start of 0 asks for all dates; the end alone adds no bound.
TimeSpan QueriedSpan(int64_t start, int64_t end)
{
    if (start == 0) {
        return {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()};
    }
    return {start, end};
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

// Every statement that reads history rows over a time span: `columns` of the rows of `table`
// of the series (of every series without one) whose time lies between ?1 and ?2, both
// included. These are the only time bounds, so that the engine seeks exactly the rows of the
// span.
std::string RangeSqlOn(const std::string& table, const std::string& columns, const HistorySeries* series,
                       const std::string& tail)
{
    return "SELECT " + columns + " FROM " + table + " WHERE " + (series ? SeriesCondition(*series) + " AND " : "") +
           "stime >= ?1 AND stime <= ?2" + tail;
}

std::string RangeSql(const std::string& columns, const HistorySeries* series, const std::string& tail = {})
{
    return RangeSqlOn("history", columns, series, tail);
}

// The owner's unfolded rows (HistoryDbSharedRead.h) that a read of the series in the span needs.
OwnersRowsNeed RowsOfSeries(const std::vector<const HistorySeries*>& list, TimeSpan span)
{
    std::string series;
    for (const HistorySeries* s : list) {
        series += (series.empty() ? "(" : " OR (") + SeriesCondition(*s) + ")";
    }
    return {"(" + (series.empty() ? std::string("0") : series) + ") AND stime >= " + std::to_string(span.from) +
            " AND stime <= " + std::to_string(span.to)};
}

OwnersRowsNeed RowsOfSeries(const HistorySeriesList& list, TimeSpan span)
{
    std::vector<const HistorySeries*> present;
    for (const auto& series : list) {
        if (series) {
            present.push_back(series.get());
        }
    }
    return RowsOfSeries(present, span);
}

const OwnersRowsNeed kDevicesAndChannels{{}, true};

bool ListDevices(const char* table, std::vector<int>& deviceIds)
{
    return WithHistoryDb(
        [&](CSqliteDb& db) {
            deviceIds.clear();
            for (int64_t id : DistinctValues(db, table, "deviceid", "")) {
                deviceIds.push_back(static_cast<int>(id));
            }
            return true;
        },
        nullptr, kDevicesAndChannels);
}

void BindSpan(CSqliteStatement& statement, TimeSpan span)
{
    statement.Reset();
    statement.BindInt64(1, span.from);
    statement.BindInt64(2, span.to);
}

bool Cancelled(const HistoryDrawing& drawing)
{
    return drawing.cancel && drawing.cancel->load();
}

// The first or the last logged time of the series inside the span.
std::optional<int64_t> EdgeTime(CSqliteDb& db, const HistorySeries& series, TimeSpan span, const char* order)
{
    CSqliteStatement edge = db.Prepare(RangeSql("stime", &series, std::string(" ORDER BY stime ") + order + " LIMIT 1"));
    BindSpan(edge, span);
    if (!edge.Step()) {
        return std::nullopt;
    }
    return edge.ColumnInt64(0);
}

// Whether the engine reads the series' rows of a span through an index seek on the span
// rather than over all of the series' (or the table's) rows.
bool SeeksSpan(CSqliteDb& db, const HistorySeries& series)
{
    return QueryPlan(db, RangeSql("stime, pv", &series)).find("stime>") != std::string::npos;
}

constexpr int64_t kRowsBetweenCancelChecks = 65536;

// Adds every row of `rows` (time, value) to its slice; false when cancelled.
bool BinRows(CSqliteStatement& rows, const HistorySliceGrid& grid, const HistoryDrawing& drawing,
             std::vector<HistorySlice>& slices)
{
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

bool DrawSeries(CSqliteDb& db, HistorySeries& series, TimeSpan span, const HistoryDrawing& drawing)
{
    const std::optional<int64_t> first = EdgeTime(db, series, span, "ASC");
    const std::optional<int64_t> last = first ? EdgeTime(db, series, span, "DESC") : std::nullopt;
    if (!first || !last) {
        return true;
    }
    const HistorySliceGrid grid(*first, *last, drawing.columns);
    std::vector<HistorySlice> slices(grid.count);
    CSqliteStatement rows = db.Prepare(RangeSql("stime, pv", &series));
    BindSpan(rows, {*first, *last});
    const bool read = BinRows(rows, grid, drawing, slices);
    return read && FillSeries(series, slices);
}

// Reading the series one by one costs the rows of each series in the span where an index
// seeks them, and a pass over the whole table for each series where none does. One pass over
// the table for every series costs less as soon as two series would each need their own.
bool DrawsInOnePass(CSqliteDb& db, const HistorySeriesList& list)
{
    size_t passes = 0;
    for (const auto& series : list) {
        passes += series && !SeeksSpan(db, *series) ? 1 : 0;
    }
    return passes >= 2;
}

bool Selects(const HistorySeries& series, int64_t station, int64_t deviceId, int64_t channelId)
{
    return station == series.station && (series.deviceId == 0 || deviceId == series.deviceId) &&
           (series.deviceId == 0 || series.channelId == 0 || channelId == series.channelId);
}

// The series of the list that a row belongs to, found by its station, device and channel.
class SeriesOfRows {
public:
    explicit SeriesOfRows(const HistorySeriesList& list)
    {
        for (size_t i = 0; i < list.size(); ++i) {
            if (!list[i]) {
                continue;
            }
            const HistorySeries& s = *list[i];
            if (s.deviceId != 0 && s.channelId != 0) {
                m_exact[{s.station, s.deviceId, s.channelId}].push_back(i);
            } else {
                m_wide.push_back(i);
            }
        }
    }

    template <class Visit>
    void ForEach(const HistorySeriesList& list, int64_t station, int64_t deviceId, int64_t channelId,
                 Visit visit) const
    {
        if (const auto found = m_exact.find({station, deviceId, channelId}); found != m_exact.end()) {
            for (size_t i : found->second) {
                visit(i);
            }
        }
        for (size_t i : m_wide) {
            if (Selects(*list[i], station, deviceId, channelId)) {
                visit(i);
            }
        }
    }

private:
    std::map<std::tuple<int64_t, int64_t, int64_t>, std::vector<size_t>> m_exact;
    std::vector<size_t> m_wide;
};

// Passes over the rows of the table in the span, handing `visit` the index of every series of
// the list that a row belongs to, its time and its value; false when cancelled.
template <class Visit>
bool PassOverTable(CSqliteStatement& rows, TimeSpan span, const HistorySeriesList& list, const SeriesOfRows& of,
                   const HistoryDrawing& drawing, Visit visit)
{
    BindSpan(rows, span);
    for (int64_t n = 1; rows.Step(); ++n) {
        if (n % kRowsBetweenCancelChecks == 0 && Cancelled(drawing)) {
            return false;
        }
        const int64_t stime = rows.ColumnInt64(3);
        of.ForEach(list, rows.ColumnInt64(0), rows.ColumnInt64(1), rows.ColumnInt64(2),
                   [&](size_t i) { visit(i, stime, rows.ColumnDouble(4)); });
    }
    return !Cancelled(drawing);
}

// Every series of the list from two passes over the table's rows in the span: the first
// finds each series' first and last time, the second fills its slices.
bool DrawInOnePass(CSqliteDb& db, HistorySeriesList& list, TimeSpan span, const HistoryDrawing& drawing)
{
    const SeriesOfRows of(list);
    CSqliteStatement rows = db.Prepare(RangeSql("station, deviceid, channelid, stime, pv", nullptr));
    std::vector<std::optional<TimeSpan>> edges(list.size());
    const bool edgesFound = PassOverTable(rows, span, list, of, drawing, [&](size_t i, int64_t stime, double) {
        edges[i] = edges[i] ? TimeSpan{std::min(edges[i]->from, stime), std::max(edges[i]->to, stime)}
                            : TimeSpan{stime, stime};
    });
    if (!edgesFound) {
        return false;
    }
    std::vector<HistorySliceGrid> grids;
    std::vector<std::vector<HistorySlice>> slices(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        grids.emplace_back(edges[i] ? edges[i]->from : 0, edges[i] ? edges[i]->to : 0, drawing.columns);
        slices[i].resize(edges[i] ? grids[i].count : 0);
    }
    const bool filled = PassOverTable(rows, span, list, of, drawing, [&](size_t i, int64_t stime, double pv) {
        if (const size_t k = grids[i].Of(stime); k < slices[i].size()) {
            slices[i][k].Add(stime, pv);
        }
    });
    if (!filled) {
        return false;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        if (edges[i] && !FillSeries(*list[i], slices[i])) {
            return false;
        }
    }
    return true;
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
    }, nullptr, kDevicesAndChannels);
}

bool QueryHistorySeries(HistorySeries& series, int64_t start, int64_t end, const HistoryDrawing& drawing)
{
    const TimeSpan span = QueriedSpan(start, end);
    return WithHistoryDb([&](CSqliteDb& db) { return DrawSeries(db, series, span, drawing); }, nullptr,
                         RowsOfSeries({&series}, span));
}

bool QueryHistorySeriesList(HistorySeriesList& list, int64_t start, int64_t end, const HistoryDrawing& drawing)
{
    if (list.empty()) {
        return true;
    }
    const TimeSpan span = QueriedSpan(start, end);
    return WithHistoryDb([&](CSqliteDb& db) {
        if (DrawsInOnePass(db, list)) {
            return DrawInOnePass(db, list, span, drawing);
        }
        bool result = false;
        for (const auto& series : list) {
            if (series) {
                result = DrawSeries(db, *series, span, drawing);
                if (!result) {
                    return false;
                }
            }
        }
        return result;
    }, nullptr, RowsOfSeries(list, span));
}

namespace {

// The next row of one table behind one series of an export.
struct ExportHead {
    int64_t stime = 0;
    size_t source = 0;  // series * tables + table
    double pv = 0;
    // The earliest row first; rows of one time in list order, the database's rows of a series
    // before those of the copy of the owner's rows (numbered after them), as they were logged.
    bool operator>(const ExportHead& other) const
    {
        return stime != other.stime ? stime > other.stime : source > other.source;
    }
};

}  // namespace

bool ReadHistoryRows(const HistorySeriesList& list, int64_t start, int64_t end, size_t limit,
                     const HistoryRowSink& row)
{
    const TimeSpan span = QueriedSpan(start, end);
    return WithHistoryDb([&](CSqliteDb& db) {
        // Each table on its own, through its index in time order: ordered through a view over
        // both, every series' rows of the span would be sorted in memory before its first.
        const std::vector<std::string> tables = TablesBehind(db, "history");
        const std::string tail = " ORDER BY stime, id LIMIT " + std::to_string(limit);
        std::vector<std::optional<CSqliteStatement>> rows(list.size() * tables.size());
        std::priority_queue<ExportHead, std::vector<ExportHead>, std::greater<>> heads;
        auto advance = [&](size_t source) {
            if (rows[source]->Step()) {
                heads.push({rows[source]->ColumnInt64(0), source, rows[source]->ColumnDouble(1)});
            }
        };
        for (size_t source = 0; source < rows.size() && limit > 0; ++source) {
            if (const auto& series = list[source / tables.size()]) {
                const std::string& table = tables[source % tables.size()];
                rows[source].emplace(db.Prepare(RangeSqlOn(table, "stime, pv", series.get(), tail)));
                BindSpan(*rows[source], span);
                advance(source);
            }
        }
        for (size_t left = limit; left > 0 && !heads.empty(); --left) {
            const ExportHead head = heads.top();
            heads.pop();
            row(*list[head.source / tables.size()], head.stime, head.pv);
            advance(head.source);
        }
        return true;
    }, nullptr, RowsOfSeries(list, span));
}
