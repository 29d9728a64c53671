/*
 * Builds SQL over the alarm table from a condition, a time range and a list of alarm types, then
 * reads the matching rows, or only their count, through WithHistoryDb. AlarmWhere wraps each
 * non-empty clause in parentheses, so the OR terms of the type filter stay grouped.
 */
#include "history/AlarmQueries.h"

#include "history/HistoryDbAccess.h"

namespace {

std::string ConditionText(const AlarmCondition& c)
{
    switch (c.kind) {
    case AlarmCondition::Kind::Station:
        return "station = " + std::to_string(c.station);
    case AlarmCondition::Kind::Device:
        return "deviceid = " + std::to_string(c.deviceId);
    case AlarmCondition::Kind::DeviceChannel:
        return "deviceid = " + std::to_string(c.deviceId) + " AND channelid = " + std::to_string(c.channelId);
    // Any adds no clause, so rows of every station and device match.
    case AlarmCondition::Kind::Any:
        break;
    }
    return {};
}

// The WHERE part (with its leading blank) of the rows an alarm query reads; empty for all rows.
std::string AlarmWhere(const AlarmCondition& condition, int64_t start, int64_t end, const std::vector<uint32_t>& types)
{
    std::vector<std::string> clauses;
    if (std::string text = ConditionText(condition); !text.empty()) {
        clauses.push_back(std::move(text));
    }
    // Both bounds apply when either one is nonzero. Example: start 100 with end 0 gives "stime >=
    // 100 AND stime <= 0", which matches no row.
    if (start != 0 || end != 0) {
        clauses.push_back("stime >= " + std::to_string(start) + " AND stime <= " + std::to_string(end));
    }
    if (std::string filter = BuildAlarmTypeFilter(types); !filter.empty()) {
        clauses.push_back(std::move(filter));
    }
    std::string where;
    // Example: a Device condition with deviceId 3 and types {1, 7} gives " WHERE (deviceid = 3)
    // AND ( type = 1 OR type = 7 )".
    for (size_t i = 0; i < clauses.size(); ++i) {
        where += (i == 0 ? " WHERE (" : " AND (") + clauses[i] + ")";
    }
    return where;
}

}  // namespace

std::string BuildAlarmTypeFilter(const std::vector<uint32_t>& types)
{
    std::string filter;
    for (size_t i = 0; i < types.size(); ++i) {
        // Each term ends in a blank, so the following "OR" needs no leading one.
        filter += (i == 0 ? " type = " : "OR type = ") + std::to_string(types[i]) + " ";
    }
    return filter;
}

bool QueryAlarmRecords(std::vector<AlarmRecord>& records, const AlarmCondition& condition, int64_t start,
                       int64_t end, const std::vector<uint32_t>& types, size_t limit)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        // Only numbers are written into the SQL text, and the statement ends with ORDER BY id so
        // rows come back in the order they were written.
        CSqliteStatement rows = db.Prepare("SELECT stime, station, deviceid, channelid, type, val FROM alarm" +
                                           AlarmWhere(condition, start, end, types) + " ORDER BY id;");
        // The limit is checked before Step, so no row beyond the limit is fetched.
        for (size_t read = 0; read < limit && rows.Step(); ++read) {
            records.push_back(AlarmRecord{rows.ColumnInt64(0), static_cast<uint32_t>(rows.ColumnInt64(1)),
                                          static_cast<uint32_t>(rows.ColumnInt64(2)),
                                          static_cast<uint32_t>(rows.ColumnInt64(3)),
                                          static_cast<uint32_t>(rows.ColumnInt64(4)), rows.ColumnDouble(5)});
        }
        return true;
    });
}

bool CountAlarmRecords(const AlarmCondition& condition, int64_t start, int64_t end,
                       const std::vector<uint32_t>& types, uint64_t& count)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        count = static_cast<uint64_t>(
            db.ExecScalar("SELECT count(*) FROM alarm" + AlarmWhere(condition, start, end, types) + ";"));
        return true;
    });
}
