#pragma once
#include "history/SqliteStatement.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

struct sqlite3;

// A connection to one database file, opened serialized so that several threads may use it.
// Every engine error raises CSqliteException.
class CSqliteDb {
public:
    CSqliteDb() = default;
    ~CSqliteDb();
    CSqliteDb(const CSqliteDb&) = delete;
    CSqliteDb& operator=(const CSqliteDb&) = delete;

    // Opens `path` (UTF-8) with the engine's SQLITE_OPEN_* flags; the connection is always
    // serialized. A failed open leaves the connection closed.
    void Open(const std::string& path, int flags);
    void Close();
    bool IsOpen() const { return m_db != nullptr; }
    // Leaves the write-ahead logs of the connection's files as they are at Close, not copied
    // into their files: for a file whose log no longer belongs to it (overwritten in place).
    void KeepLogsAtClose();

    // How long a statement waits for a file that another connection has locked.
    void SetBusyTimeout(int milliseconds);
    // True when the engine opened the file of `schema` for reading only (a write-protected file).
    bool IsReadOnly(const char* schema = "main") const;
    // True inside a transaction that the engine has not given up.
    bool InTransaction() const;

    // Runs a statement that returns no rows; the number of rows it changed.
    int ExecDml(const std::string& sql);
    // Runs a query and returns column 0 of its first row; raises "Invalid scalar query" when
    // there is no row or no column.
    int64_t ExecScalar(const std::string& sql);
    CSqliteStatement Prepare(const std::string& sql);
    // Copies this database's committed state (a write-ahead log's content included) over the
    // database of `target` with the engine's online backup; a cancel (SetCancelFlag) ends it
    // with SQLITE_INTERRUPT.
    void BackupTo(CSqliteDb& target);
    // Gives back the memory of the connection's page cache; pages are read again when needed.
    void ReleaseCacheMemory();

    // Makes the statements that `thread` runs on this connection fail soon, also while they
    // wait for a locked file, until ClearInterrupt; statements of other threads go on.
    // Safe from any thread.
    void InterruptThread(std::thread::id thread);
    void ClearInterrupt();
    // Makes every statement on this connection fail soon, also while it waits for a locked
    // file, once `*cancel` is set. A connection used by one thread only.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

private:
    static int OnBusy(void* self, int attempt);
    static int OnProgress(void* self);
    bool WaitWhileBusy(int attempt);
    bool IsInterruptedHere() const;

    sqlite3* m_db = nullptr;
    std::chrono::milliseconds m_busyTimeout{0};
    std::chrono::steady_clock::time_point m_busySince;
    std::atomic<std::thread::id> m_interruptedThread{};
    const std::atomic<bool>* m_cancel = nullptr;
    std::mutex m_interruptLock;
    std::condition_variable m_interruptWake;
};
