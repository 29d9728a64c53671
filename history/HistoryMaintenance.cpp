#include "history/HistoryMaintenance.h"

#include "history/HistoryDbAccess.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"
#include "model/TextHelpers.h"

#include <sys/stat.h>

namespace {

bool CountRows(const char* table, int64_t& count)
{
    return WithHistoryDb([&](CSqliteDb& db) {
        count = db.ExecScalar(std::string("SELECT COUNT(*) FROM ") + table + ";");
        return true;
    });
}

}  // namespace

bool GetHistoryDbSize(std::string& sizeText)
{
    sizeText.clear();
    struct stat info {};
    if (stat(GetDatabasePath().c_str(), &info) != 0) {
        return false;
    }
    sizeText = FormatByteSize(static_cast<uint64_t>(info.st_size));
    return true;
}

bool CountHistoryRecords(int64_t& count)
{
    return CountRows("history", count);
}

bool CountAlarmRecords(int64_t& count)
{
    return CountRows("alarm", count);
}

bool ClearHistoryTable(std::string_view table)
{
    if (table != "history" && table != "alarm") {
        return false;
    }
    const std::string name(table);
    return WithHistoryDbWriter([&](CSqliteDb& db) {
        CSqliteTransaction transaction(db);
        db.ExecDml("DELETE FROM " + name + ";");
        db.ExecDml("DELETE FROM sqlite_sequence WHERE name = '" + name + "';");
        transaction.Commit();
        return true;
    });
}
