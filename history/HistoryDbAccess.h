#pragma once
#include "history/HistoryDb.h"
#include "history/HistoryDbSharedRead.h"
#include "history/HistoryJobConnection.h"
#include "history/HistoryNotices.h"

#include <exception>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <thread>
#include <utility>

// Open and close hold the connection lock exclusively; every other operation holds it shared,
// so the connection is never closed under a running statement. Statements that must not
// interleave with one another on the shared connection (transactions, clears) also hold the
// writer lock.
std::shared_mutex& HistoryDbConnectionLock();
std::mutex& HistoryDbWriterLock();

// Moves the rows that the logging worker committed so far into the database's tables; false,
// with a Chinese text in `why`, when some stay out (the database busy).
bool FoldRecentHistoryRows(std::string* why = nullptr);

// Runs `work(db)` while the database is open, with every row logged so far in its tables;
// `db` is the connection of the history job running on this thread (HistoryJobs.h), else
// g_HistoryDb. False while it is closed, when logged rows cannot be brought in (the work
// would miss them) or when the work raises an error; the Chinese text of why ends up in
// `error` when one is given.
template <class Work>
bool WithHistoryDb(Work&& work, std::string* error = nullptr)
{
    std::string notFolded;
    if (!FoldRecentHistoryRows(&notFolded)) {
        if (error) {
            *error = notFolded;
        }
        return false;
    }
    std::shared_lock connection(HistoryDbConnectionLock());
    if (!g_bHistoryDbOpen) {
        if (error) {
            *error = "历史数据库未打开";
        }
        return false;
    }
    if (HistoryDbIsReadOnly()) {
        return ReadWithOwnersRows(work, error);
    }
    try {
        return work(JobConnectionOr(g_HistoryDb));
    } catch (const std::exception& e) {
        if (error) {
            *error = FailureText("读写历史数据库失败", e);
        }
        return false;
    }
}

template <class Work>
bool WithHistoryDbWriter(Work&& work, std::string* error = nullptr)
{
    std::lock_guard writer(HistoryDbWriterLock());
    return WithHistoryDb(std::forward<Work>(work), error);
}

// Makes the statements that `thread` runs on the shared connection fail soon (also while
// they wait for a locked file), until ResumeHistoryDb; other threads' statements go on.
void InterruptHistoryDb(std::thread::id thread);
void ResumeHistoryDb();
