#include "history/HistoryIndexes.h"

#include "history/HistoryDb.h"
#include "history/HistorySchema.h"
#include "history/SqliteException.h"
#include "model/ChartSettings.h"

#include <sqlite3.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The build waits this long for readers to let go of the file, then gives up.
constexpr int kIndexBusyTimeoutMs = 1000;

std::mutex g_buildLock;
// The build's page cache; its sort takes about as much again, so a build stays well under
// 300 MB whatever the file's size.
constexpr int kIndexBuildCacheKiB = 96 * 1024;

// The connection of the running build and its thread, under g_buildLock.
CSqliteDb* g_build = nullptr;
std::thread::id g_buildThread;

class BuildRegistration {
public:
    explicit BuildRegistration(CSqliteDb& db)
    {
        std::lock_guard lock(g_buildLock);
        g_build = &db;
        g_buildThread = std::this_thread::get_id();
    }
    ~BuildRegistration()
    {
        std::lock_guard lock(g_buildLock);
        g_build = nullptr;
    }
    BuildRegistration(const BuildRegistration&) = delete;
    BuildRegistration& operator=(const BuildRegistration&) = delete;
};

}  // namespace

void CreateHistoryIndexes()
{
    if (!g_bHistoryDbOpen) {
        return;
    }
    CSqliteDb db;
    try {
        db.Open(GetDatabasePath(), SQLITE_OPEN_READWRITE);
        if (db.IsReadOnly()) {
            return;
        }
        db.SetBusyTimeout(kIndexBusyTimeoutMs);
        // A build that fits the cache (about 3 M history rows) keeps readers out only for its
        // commit; a larger one spills to the file early instead of holding its whole index in
        // memory. The logging worker writes into its file of recent rows meanwhile.
        db.ExecDml("PRAGMA cache_size = -" + std::to_string(kIndexBuildCacheKiB) + ";");
    } catch (const std::exception&) {
        return;
    }
    const BuildRegistration registration(db);
    std::vector<const char*> statements(kEarlierHistoryIndexes.begin(), kEarlierHistoryIndexes.end());
    statements.insert(statements.end(), kHistoryIndexes.begin(), kHistoryIndexes.end());
    for (const char* statement : statements) {
        try {
            db.ExecDml(statement);
        } catch (const CSqliteException& e) {
            // Each index is on its own; one that cannot be dropped or made leaves the others,
            // unless the file is busy, when the next start tries again.
            if (e.Code() == SQLITE_BUSY) {
                return;
            }
        }
    }
}

void InterruptHistoryIndexBuild()
{
    std::lock_guard lock(g_buildLock);
    if (g_build) {
        g_build->InterruptThread(g_buildThread);
    }
}
