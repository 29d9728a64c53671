#include "history/SqliteDb.h"

#include "history/SqliteException.h"

#include <sqlite3.h>

namespace {

constexpr auto kBusyRetryStep = std::chrono::milliseconds(5);
// How many engine instructions a statement runs between two looks at the interrupt.
constexpr int kProgressInstructions = 1000;

}  // namespace

CSqliteDb::~CSqliteDb()
{
    Close();
}

void CSqliteDb::Open(const std::string& path, int flags)
{
    Close();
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
    sqlite3_progress_handler(m_db, kProgressInstructions, &CSqliteDb::OnProgress, this);
}

void CSqliteDb::Close()
{
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void CSqliteDb::KeepLogsAtClose()
{
    if (m_db) {
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
}

bool CSqliteDb::InTransaction() const
{
    return m_db && sqlite3_get_autocommit(m_db) == 0;
}

void CSqliteDb::SetBusyTimeout(int milliseconds)
{
    m_busyTimeout = std::chrono::milliseconds(milliseconds);
}

bool CSqliteDb::IsReadOnly(const char* schema) const
{
    return m_db && sqlite3_db_readonly(m_db, schema) == 1;
}

// sqlite3_interrupt would end the statements of every thread on the connection. The engine
// calls both handlers on the thread that runs the statement, so each can tell whether that
// thread is the one interrupted. The engine's own busy time-out would sleep through an
// interrupt; this busy handler waits on a condition that InterruptThread wakes.
int CSqliteDb::OnBusy(void* self, int attempt)
{
    return static_cast<CSqliteDb*>(self)->WaitWhileBusy(attempt) ? 1 : 0;
}

int CSqliteDb::OnProgress(void* self)
{
    return static_cast<CSqliteDb*>(self)->IsInterruptedHere() ? 1 : 0;
}

bool CSqliteDb::IsInterruptedHere() const
{
    return m_interruptedThread.load() == std::this_thread::get_id() || (m_cancel && m_cancel->load());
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
    return !m_interruptWake.wait_for(lock, kBusyRetryStep, [this] { return IsInterruptedHere(); });
}

void CSqliteDb::InterruptThread(std::thread::id thread)
{
    {
        std::lock_guard lock(m_interruptLock);
        m_interruptedThread = thread;
    }
    m_interruptWake.notify_all();
}

void CSqliteDb::ClearInterrupt()
{
    m_interruptedThread = std::thread::id{};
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

void CSqliteDb::ReleaseCacheMemory()
{
    if (m_db) {
        sqlite3_db_release_memory(m_db);
    }
}

void CSqliteDb::BackupTo(CSqliteDb& target)
{
    if (!m_db || !target.m_db) {
        throw CSqliteException("sqlite3_backup_init", SQLITE_MISUSE, "database not open");
    }
    sqlite3_backup* backup = sqlite3_backup_init(target.m_db, "main", m_db, "main");
    if (!backup) {
        throw CSqliteException("sqlite3_backup_init", sqlite3_errcode(target.m_db), sqlite3_errmsg(target.m_db));
    }
    // In steps, so that a cancel of this connection ends a long copy within moments.
    constexpr int kPagesPerStep = 4096;
    int stepped = SQLITE_OK;
    while (stepped == SQLITE_OK) {
        if (m_cancel && *m_cancel) {
            stepped = SQLITE_INTERRUPT;
            break;
        }
        stepped = sqlite3_backup_step(backup, kPagesPerStep);
    }
    const int finished = sqlite3_backup_finish(backup);
    if (stepped != SQLITE_DONE) {
        throw CSqliteException("sqlite3_backup_step", stepped, sqlite3_errstr(stepped));
    }
    if (finished != SQLITE_OK) {
        throw CSqliteException("sqlite3_backup_finish", finished, sqlite3_errmsg(target.m_db));
    }
}
