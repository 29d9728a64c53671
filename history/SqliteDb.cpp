#include "history/SqliteDb.h"

#include "history/SqliteException.h"

#include <sqlite3.h>

namespace {

constexpr auto kBusyRetryStep = std::chrono::milliseconds(5);

}  // namespace

CSqliteDb::~CSqliteDb()
{
    Close();
}

void CSqliteDb::Open(const std::string& path, int flags)
{
    Close();
    m_interrupted = false;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close_v2(db);
        throw CSqliteException("sqlite3_open_v2", rc, message + " (" + path + ")");
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_handler(m_db, &CSqliteDb::OnBusy, this);
}

void CSqliteDb::Close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void CSqliteDb::SetBusyTimeout(int milliseconds)
{
    m_busyTimeout = std::chrono::milliseconds(milliseconds);
}

// The engine's own busy time-out sleeps through sqlite3_interrupt; this handler waits on a
// condition that Interrupt wakes.
int CSqliteDb::OnBusy(void* self, int attempt)
{
    return static_cast<CSqliteDb*>(self)->WaitWhileBusy(attempt) ? 1 : 0;
}

bool CSqliteDb::WaitWhileBusy(int attempt)
{
    // A serialized connection runs one statement at a time, so one start time suffices.
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0) {
        m_busySince = now;
    }
    if (now - m_busySince >= m_busyTimeout) {
        return false;
    }
    std::unique_lock lock(m_interruptLock);
    return !m_interruptWake.wait_for(lock, kBusyRetryStep, [this] { return m_interrupted.load(); });
}

void CSqliteDb::Interrupt()
{
    {
        std::lock_guard lock(m_interruptLock);
        m_interrupted = true;
    }
    m_interruptWake.notify_all();
    if (m_db) {
        sqlite3_interrupt(m_db);
    }
}

void CSqliteDb::ClearInterrupt()
{
    m_interrupted = false;
}

CSqliteStatement CSqliteDb::Prepare(const std::string& sql)
{
    if (!m_db) {
        throw CSqliteException("sqlite3_prepare_v2", SQLITE_MISUSE, "database not open");
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        throw CSqliteException("sqlite3_prepare_v2", rc, sqlite3_errmsg(m_db));
    }
    if (!stmt) {
        throw CSqliteException("sqlite3_prepare_v2", SQLITE_MISUSE, "empty statement");
    }
    return CSqliteStatement(m_db, stmt);
}

int CSqliteDb::ExecDml(const std::string& sql)
{
    CSqliteStatement statement = Prepare(sql);
    while (statement.Step()) {
    }
    return sqlite3_changes(m_db);
}

int64_t CSqliteDb::ExecScalar(const std::string& sql)
{
    CSqliteStatement statement = Prepare(sql);
    if (statement.ColumnCount() < 1 || !statement.Step()) {
        throw CSqliteException("ExecScalar", SQLITE_ERROR, "Invalid scalar query");
    }
    return statement.ColumnInt64(0);
}
