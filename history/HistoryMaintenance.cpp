/*
 * Reports the history file's size and the row counts of `history` and `alarm`, and empties one of
 * those two tables. Counting runs through WithHistoryDb with a count-only need, adding each table
 * behind the name to the owner's own row count. Clearing checks the name, then that the database
 * is open, then that this program owns the file, and only then hands the work to the SQL task
 * pool.
 */
#include "history/HistoryMaintenance.h"

#include "history/HistoryDbAccess.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryDbSharedRead.h"
#include "history/SQLTaskPool.h"
#include "model/ChartSettings.h"
#include "model/TextHelpers.h"

#include <sys/stat.h>

namespace {

// A second program counts the owner's rows not yet folded in their file without copying them.
bool CountRows(const char* table, int64_t& count, std::string* error)
{
    OwnersRowsNeed countOnly;
    countOnly.countOnly = true;
    return WithHistoryDb(
        [&](CSqliteDb& db) {
            // Each table on its own: the engine counts a table from its smallest index, not a view.
            count = OwnersRowCount(db, table);
            // The row count of every table behind the name is added, so a name backed by two
            // tables is counted in full.
            for (const std::string& behind : TablesBehind(db, table)) {
                count += db.ExecScalar("SELECT COUNT(*) FROM " + behind + ";");
            }
            return true;
        },
        error, countOnly);
}

}  // namespace

bool GetHistoryDbSize(std::string& sizeText)
{
    sizeText.clear();
    struct stat info {};
    // stat measures only the one file at this path, open or not.
    if (stat(GetDatabasePath().c_str(), &info) != 0) {
        return false;
    }
    sizeText = FormatByteSize(static_cast<uint64_t>(info.st_size));
    return true;
}

bool CountHistoryRecords(int64_t& count, std::string* error)
{
    return CountRows("history", count, error);
}

bool CountAlarmRecords(int64_t& count, std::string* error)
{
    return CountRows("alarm", count, error);
}

bool ClearHistoryTable(std::string_view table, std::string* error)
{
    // Any other name returns false without writing `error`.
    if (table != "history" && table != "alarm") {
        return false;
    }
    if (!g_bHistoryDbOpen) {
        if (error) {
            *error = "历史数据库未打开";
        }
        return false;
    }
    // A program that only shares the file cannot clear it and is told so with NotOwnerText.
    if (!OwnsHistoryDb(GetDatabasePath())) {
        if (error) {
            *error = NotOwnerText(GetDatabasePath());
        }
        return false;
    }
    return GetSQLTaskPool().ClearTable(std::string(table), error);
}
