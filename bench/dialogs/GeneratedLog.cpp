/*
 * Fills the history table with one recursive INSERT in a transaction. Row i gets time start + i /
 * 120 * period, device 1 + (i / 8) % 15 and channel 1 + i % 8. For example, row 121 gets start +
 * period, device 1 and channel 2.
 */
#include "bench/dialogs/GeneratedLog.h"

#include "history/HistoryDbAccess.h"

#include <string>

bool WriteGeneratedLog(int64_t start, int64_t rows, int period)
{
    const std::string sql =
        "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(rows - 1) +
        ") INSERT INTO history (stime, station, deviceid, channelid, pv) SELECT " + std::to_string(start) + " + i / " +
        std::to_string(kLogDevices * kLogChannels) + " * " + std::to_string(period) + ", 1, 1 + (i / " +
        std::to_string(kLogChannels) + ") % " + std::to_string(kLogDevices) + ", 1 + i % " +
        std::to_string(kLogChannels) + ", 20 + ((i * 7919) % 1000) / 10.0 FROM n;";
    return WithHistoryDbWriter([&](CSqliteDb& db) {
        db.ExecDml("BEGIN;");
        db.ExecDml(sql);
        db.ExecDml("COMMIT;");
        return true;
    });
}
