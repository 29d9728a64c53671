/*
 * Keeps one read connection per job thread. The constructor and destructor set and clear a
 * thread_local pointer, and StartJob and EndJob attach and detach the job's cancel flag. ForRead
 * reopens whenever the path or the file under it has changed, and AfterRead drops the temporary
 * views and tables a read left, closing the connection when temporary storage stays above
 * kKeptTempBytes.
 */
#include "history/HistoryJobConnection.h"

#include "history/HistoryDb.h"
#include "history/SqliteStatement.h"

#include <sqlite3.h>

#include <utility>
#include <vector>

namespace {

thread_local HistoryJobConnection* t_connection = nullptr;

}  // namespace

HistoryJobConnection::HistoryJobConnection()
{
    t_connection = this;
}

HistoryJobConnection::~HistoryJobConnection()
{
    t_connection = nullptr;
}

void HistoryJobConnection::StartJob(const std::atomic<bool>& cancel)
{
    m_cancel = &cancel;
    m_db.SetCancelFlag(m_cancel);
}

void HistoryJobConnection::EndJob()
{
    m_cancel = nullptr;
    m_db.SetCancelFlag(nullptr);
}

CSqliteDb& HistoryJobConnection::ForRead(const std::string& path)
{
    // Reused only while open, for the same path text, and while that path still names the file
    // identified at the last open.
    if (m_db.IsOpen() && path == m_path && m_file.IsAt(path)) {
        return m_db;
    }
    m_db.Close();
    // Known before the open: a file put in its place meanwhile is seen at the next read.
    m_file = FileIdentity::Of(path);
    m_path = path;
    OpenHistoryDbForReading(m_db, path);
    m_db.ExecDml("PRAGMA cache_size = -" + std::to_string(kJobReadCacheKiB) + ";");
    return m_db;
}

void HistoryJobConnection::AfterRead()
{
    std::vector<std::pair<std::string, std::string>> made;
    {
        // Ordering by type = 'table' puts views first, so a view over a temporary table is dropped
        // before that table.
        CSqliteStatement list =
            m_db.Prepare("SELECT type, name FROM temp.sqlite_master WHERE type IN ('view', 'table') ORDER BY type = "
                         "'table';");
        while (list.Step()) {
            made.emplace_back(list.ColumnText(0), list.ColumnText(1));
        }
    }
    for (const auto& [type, name] : made) {
        m_db.ExecDml("DROP " + std::string(type == "view" ? "VIEW" : "TABLE") + " temp.\"" + name + "\";");
    }
    // Temporary storage in bytes is page count times page size: 300 pages of 4096 bytes is
    // 1,228,800, above the 1,048,576 kept, so the connection closes.
    if (m_db.ExecScalar("PRAGMA temp.page_count;") * m_db.ExecScalar("PRAGMA temp.page_size;") > kKeptTempBytes) {
        Discard();
    }
}

void HistoryJobConnection::Discard()
{
    m_db.Close();
}

HistoryJobConnection* JobConnection()
{
    return t_connection;
}

const std::atomic<bool>* JobCancelFlag()
{
    // Null on a thread without a connection, and between jobs, since EndJob clears the flag.
    return t_connection ? t_connection->CancelFlag() : nullptr;
}
