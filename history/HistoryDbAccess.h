#pragma once
#include "history/HistoryDb.h"
#include "history/HistoryDbSharedRead.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryNotices.h"
#include "model/ChartSettings.h"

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

// Why the last read or write through WithHistoryDb failed, in Chinese (for the boxes of the
// history views, which get only the failure itself); empty before any failure.
std::string LastHistoryDbFailure();
void NoteHistoryDbFailure(const std::string& why);

// WithHistoryDb with the reason of a failure in `error`.
template <class Work>
bool RunWithHistoryDb(Work&& work, std::string& error, const OwnersRowsNeed& need = {})
{
    std::shared_lock connection(HistoryDbConnectionLock());
    if (!g_bHistoryDbOpen) {
        error = "历史数据库未打开";
        return false;
    }
    return ReadWithOwnersRows(work, &error, need);
}

// Runs `work(db)` while the database is open on a connection that reads it with every row
// logged so far, those not yet folded included (HistoryDbSharedRead.h): it needs nothing
// moved first and neither waits for nor holds up the logging or a fold. False while it is
// closed or when the work raises an error; the Chinese text of why ends up in `error` when one
// is given, and in LastHistoryDbFailure.
template <class Work>
bool WithHistoryDb(Work&& work, std::string* error = nullptr, const OwnersRowsNeed& need = {})
{
    std::string why;
    if (RunWithHistoryDb(std::forward<Work>(work), why, need)) {
        return true;
    }
    NoteHistoryDbFailure(why);
    if (error) {
        *error = why;
    }
    return false;
}

// Runs `work(db)` on g_HistoryDb of the owning program, the logged rows folded in first (a
// write that must meet them, such as a clear while logging is off). False, with why, while the
// database is closed or another program owns it, when the rows cannot be folded or the work
// raises.
template <class Work>
bool WithHistoryDbWriter(Work&& work, std::string* error = nullptr)
{
    std::lock_guard writer(HistoryDbWriterLock());
    std::string why;
    if (FoldRecentHistoryRows(&why)) {
        std::shared_lock connection(HistoryDbConnectionLock());
        if (!g_bHistoryDbOpen) {
            why = "历史数据库未打开";
        } else if (HistoryDbIsReadOnly()) {
            why = NotOwnerText(GetDatabasePath());
        } else {
            try {
                return work(g_HistoryDb);
            } catch (const std::exception& e) {
                why = FailureText("读写历史数据库失败", e);
            }
        }
    }
    NoteHistoryDbFailure(why);
    if (error) {
        *error = why;
    }
    return false;
}

// Makes the statements that `thread` runs on the shared connection fail soon (also while
// they wait for a locked file), until ResumeHistoryDb; other threads' statements go on.
void InterruptHistoryDb(std::thread::id thread);
void ResumeHistoryDb();
