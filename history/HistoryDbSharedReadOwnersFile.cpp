#include "history/HistoryDbSharedReadOwnersFile.h"

#include "history/HistoryDb.h"
#include "history/HistorySchema.h"
#include "history/SqliteException.h"

#include <sqlite3.h>

#include <mutex>
#include <utility>
#include <vector>

namespace {

struct KeptRead {
    std::unique_ptr<CSqliteDb> db;
    std::string path;
    OwnersFileRead::Files files;
};

std::mutex g_keptLock;
std::vector<KeptRead> g_kept;

bool SameFile(const FileIdentity& a, const FileIdentity& b)
{
    return a.known == b.known && (!a.known || (a.device == b.device && a.inode == b.inode));
}

// A kept connection to the files now at `path`, taken out of those kept; the kept ones that
// read other files are closed.
std::unique_ptr<CSqliteDb> TakeKept(const std::string& path, const OwnersFileRead::Files& now)
{
    std::vector<KeptRead> stale;  // closed after the lock is let go
    std::unique_ptr<CSqliteDb> taken;
    std::lock_guard lock(g_keptLock);
    for (auto kept = g_kept.begin(); kept != g_kept.end();) {
        const bool current = kept->path == path && kept->files == now;
        if (current && taken) {
            ++kept;
            continue;
        }
        if (current) {
            taken = std::move(kept->db);
        } else {
            stale.push_back(std::move(*kept));
        }
        kept = g_kept.erase(kept);
    }
    return taken;
}

}  // namespace

OwnersFileRead::Files OwnersFileRead::Files::At(const std::string& path)
{
    return {FileIdentity::Of(path), FileIdentity::Of(path + "-wal"), FileIdentity::Of(path + "-shm")};
}

bool OwnersFileRead::Files::operator==(const Files& other) const
{
    return SameFile(file, other.file) && SameFile(log, other.log) && SameFile(index, other.index);
}

OwnersFileRead::~OwnersFileRead() = default;

bool OwnersFileRead::Begin(const std::string& path)
{
    m_path = path;
    const Files before = Files::At(path);
    m_db = TakeKept(path, before);
    try {
        if (!m_db) {
            m_db = std::make_unique<CSqliteDb>();
            m_db->Open(path, SQLITE_OPEN_READONLY);
            m_db->SetBusyTimeout(kHistoryDbBusyTimeoutMs);
            m_db->ExecDml("PRAGMA cache_size = -" + std::to_string(kCacheKiB) + ";");
        }
        m_db->ExecDml("BEGIN;");
        m_db->ExecScalar("SELECT COUNT(*) FROM sqlite_master;");
    } catch (const CSqliteException& e) {
        m_db.reset();
        if (e.Code() != SQLITE_CANTOPEN) {
            throw;
        }
        return false;
    }
    // The log and its index are there once the read began; a file put in place of the one
    // opened meanwhile is never kept.
    m_files = Files::At(path);
    m_keepable = SameFile(m_files.file, before.file);
    return true;
}

void OwnersFileRead::End()
{
    m_db->ExecDml("COMMIT;");
    if (!m_keepable || !HistoryDbIsReadOnly() || !(Files::At(m_path) == m_files)) {
        m_db.reset();
        return;
    }
    std::unique_ptr<CSqliteDb> closed;  // when no more may be kept: closed after the lock is let go
    std::lock_guard lock(g_keptLock);
    if (static_cast<int>(g_kept.size()) < kKeptReads) {
        g_kept.push_back({std::move(m_db), m_path, m_files});
    } else {
        closed = std::move(m_db);
    }
}

void DropKeptOwnersFileReads()
{
    std::vector<KeptRead> dropped;  // closed after the lock is let go
    std::lock_guard lock(g_keptLock);
    std::swap(dropped, g_kept);
}
