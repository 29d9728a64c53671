#include "history/OwnersRecentKeys.h"

#include "history/SqliteDb.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <utility>

namespace {

// A row of the owner's file as the reader saw it.
struct SeenRow {
    int64_t id = 0;
    int64_t stime = 0;
    int64_t station = 0;
    int64_t deviceId = 0;
    int64_t channelId = 0;
    double pv = 0;

    bool SameAs(const SeenRow& other) const
    {
        return id == other.id && stime == other.stime && deviceId == other.deviceId && channelId == other.channelId;
    }
};

constexpr const char* kColumns = "id, stime, station, deviceid, channelid, pv";

SeenRow RowOf(const CSqliteStatement& row)
{
    return {row.ColumnInt64(0), row.ColumnInt64(1), row.ColumnInt64(2),
            row.ColumnInt64(3), row.ColumnInt64(4), row.ColumnDouble(5)};
}

// The devices and channels of the rows read so far from one file, a row of each.
struct RecentKeys {
    std::string path;
    SeenRow last;
    std::map<std::pair<int64_t, int64_t>, SeenRow> rows;
};

std::mutex g_keysLock;
RecentKeys g_keys;

// Whether the rows read so far are still those of the file: its rows are only added to until a
// fold or a clear empties it, so the last row read is still there unchanged.
bool StillHolds(CSqliteDb& recent, const std::string& path, const SeenRow& last)
{
    if (path != g_keys.path) {
        return false;
    }
    if (last.id == 0) {
        return true;
    }
    CSqliteStatement row = recent.Prepare(std::string("SELECT ") + kColumns + " FROM history WHERE id = ?1;");
    row.BindInt64(1, last.id);
    return row.Step() && RowOf(row).SameAs(last);
}

}  // namespace

void CopyOwnersHistoryKeys(CSqliteDb& recent, const std::string& recentPath, CSqliteDb& db,
                           const std::string& copyTable)
{
    std::lock_guard lock(g_keysLock);
    if (!StillHolds(recent, recentPath, g_keys.last)) {
        g_keys = RecentKeys{recentPath, {}, {}};
    }
    CSqliteStatement added =
        recent.Prepare(std::string("SELECT ") + kColumns + " FROM history WHERE id > ?1 ORDER BY id;");
    added.BindInt64(1, g_keys.last.id);
    while (added.Step()) {
        const SeenRow row = RowOf(added);
        g_keys.rows.try_emplace({row.deviceId, row.channelId}, row);
        g_keys.last = row;
    }
    CSqliteStatement insert = db.Prepare("INSERT INTO temp." + copyTable + " VALUES (?1, ?2, ?3, ?4, ?5, ?6);");
    for (const auto& [key, row] : g_keys.rows) {
        insert.BindInt64(1, row.id);
        insert.BindInt64(2, row.stime);
        insert.BindInt64(3, row.station);
        insert.BindInt64(4, row.deviceId);
        insert.BindInt64(5, row.channelId);
        insert.BindDouble(6, row.pv);
        insert.StepOnce();
    }
}
