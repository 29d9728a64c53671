#pragma once
#include "history/HistoryInserts.h"
#include "history/HistorySample.h"
#include "history/HistoryWriterHeldRows.h"
#include "history/RowsWaitingNotice.h"
#include "history/SetAsideRows.h"
#include "history/FileIdentity.h"
#include "history/SqliteDb.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

// The logging worker's connection to the database: it gathers the rows of the snapshots
// that arrive together, commits them as one group into the file of recent rows
// (RecentRows.h) with statements prepared once, and folds that file into the database every
// kFoldInterval, when asked and when it closes, with the files of rows set aside beside it
// (SetAsideRows.h). Rows that a busy file (a reader of another program) keeps out wait in
// memory, up to kMaxWaitingRows, and go in once the file is free; rows that have to leave
// memory before that (more of them, a close) go into a file of their own that a later fold
// takes in. A failed fold is tried again after a pause that grows up to kMaxFoldPause. An open that
// fails (a file locked at start) is tried again after a pause that grows up to kMaxOpenPause,
// the rows waiting meanwhile. A file of recent rows that stops being a database is set aside
// at once, what can be read of it folded, and logging goes on with a new one; one that refuses
// writes is left to a later fold and logging goes on in a new dated file, which the lock file
// names for other programs (HistoryDbOwner.h). The rows committed and not yet folded are also
// kept in memory (up to kMaxHeldRows), so a file lost, overwritten or damaged under the writer
// costs none of them: they go into a file of their own that a fold takes in.
class CHistoryWriter {
public:
    static constexpr std::chrono::seconds kFoldInterval{600};
    static constexpr std::chrono::seconds kFirstFoldPause{5};
    static constexpr std::chrono::seconds kMaxFoldPause{60};
    static constexpr std::chrono::milliseconds kFirstOpenPause{250};
    static constexpr std::chrono::milliseconds kMaxOpenPause{2000};
    // An hour of 15 devices x 8 channels every second.
    static constexpr size_t kMaxWaitingRows = 3600 * 120;
    // A fold period of 15 devices x 8 channels every second.
    static constexpr size_t kMaxHeldRows = kFoldInterval.count() * 120;

    // `foldInterval`: how often FoldWhenDue folds (benchmarks and tests shorten it).
    explicit CHistoryWriter(std::chrono::seconds foldInterval = kFoldInterval);
    ~CHistoryWriter();
    CHistoryWriter(const CHistoryWriter&) = delete;
    CHistoryWriter& operator=(const CHistoryWriter&) = delete;

    // Opens the database file (which must exist and be this program's, HistoryDbOwner.h) and
    // its file of recent rows; false, with a Chinese text in `error`, when that fails: the
    // groups then wait while the open is tried again, or are refused when another program
    // owns the database.
    bool Open(std::string* error = nullptr);
    // Folds what is left (briefly waiting for a locked database; a file that cannot take the
    // rows keeps them for the next open), puts the rows still waiting in memory into a file of
    // their own (told with how many and where) and closes.
    void Close();
    bool IsOpen() const;

    void AddHistory(std::span<const HistorySample> samples);
    void AddAlarms(std::span<const AlarmEntry> entries);
    // Rows gathered or waiting, or refusals not yet told.
    bool HasGroup() const;
    // Rows gathered that no commit took yet.
    size_t WaitingRows() const;
    // Puts the rows waiting in memory into a file of their own now, so a close keeps them; how
    // many no folder could take (0 when none wait). `told`: how many went where, or why none could.
    size_t SpillWaitingRowsNow(std::string* told = nullptr);
    // The rows that wait after a commit kept them out: how many, since when and why.
    RowsWaiting Waiting() const;
    // Writes the gathered rows in one transaction, each row on its own: a row the engine
    // refuses (a constraint) or without a time is left out. When a busy file keeps the
    // transaction out, the rows wait, and later groups look whether the file is free before
    // they write the backlog; when it fails otherwise, every row counts as refused.
    RowsWritten CommitGroup();
    // Adds the rows and commits the group at once, so no other commit takes them between.
    RowsWritten CommitRows(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms);

    // Moves the recent rows and those of the files set aside into the database; false, with a
    // Chinese text in `why`, when the database is busy (an index build, another program) or
    // cannot take them: they stay for a later fold. Rows the database refuses are told once
    // (HistoryNotices.h).
    bool Fold(std::string* why = nullptr);
    // Folds when kFoldInterval passed since the last fold, or files set aside wait, and the
    // pause after a failed fold passed.
    void FoldWhenDue();
    // Rows in the file of recent rows.
    size_t UnfoldedRows() const;
    // The file of recent rows the writer logs into.
    std::string RecentFilePath() const;
    // The pause before the next fold after failed ones (0 after a fold that succeeded).
    std::chrono::seconds FoldPause() const;

    // Closes the writer's files while `work` runs (a reset or an import replaces them) and
    // opens them again afterwards when they were open; rows not folded are folded first, or
    // with `dropRecent` removed with the file.
    bool WithFilesClosed(const std::function<bool()>& work, bool dropRecent, std::string* error = nullptr);
    // Deletes every row of "history" or "alarm" from the database and the file of recent
    // rows in one transaction, and restarts its row numbers.
    void ClearTable(const std::string& table);

    // Makes the statements that `thread` runs on the writer's connection fail soon.
    void InterruptThread(std::thread::id thread) { m_db.InterruptThread(thread); }
    void ClearInterrupt() { m_db.ClearInterrupt(); }

private:
    struct Statements;

    // `rescued` tells, in the notice of a file set aside at the attach, where rows held for it went.
    bool OpenConnection(std::string* error = nullptr, const std::string& rescued = {});
    // Attaches the recorded file of recent rows, or a new dated one when it refuses writes.
    void AttachRecordedRecentFile(const std::string& rescued);
    void CloseConnection();
    void ReopenAfter(const std::exception& failure);
    // True when the failure is the file of recent rows gone, replaced, damaged or of other
    // tables: it is then set aside (what can be read of it kept) and a new one opened.
    bool ReplacedUnusableFile(const std::exception& failure);
    void ReplaceMovedFile(const std::exception& failure);
    // True when the failure is the file of recent rows refusing writes: the writer then logs
    // into a new dated file, and the old one waits for a fold.
    bool MovedFromRefusingFile(const std::exception& failure);
    // Puts the rows held for the file of recent rows (read through the connection when
    // `readConnection` and it can, else those kept in memory) into a file of their own; the
    // words that tell where they went.
    std::string RescueHeldRows(bool readConnection);
    void WaitWithHeldRows();
    void SetAsideWhenWrittenByOther();
    bool FoldLocked(std::string* why);
    void FoldRecentFile(std::chrono::steady_clock::time_point now);
    void AddHistoryLocked(std::span<const HistorySample> samples);
    void AddAlarmsLocked(std::span<const AlarmEntry> entries);
    RowsWritten CommitGroupLocked();
    void KeepWaiting(std::vector<HistorySample> history, std::vector<AlarmEntry> alarms);
    // Puts the rows waiting in memory into a file of their own and tells the user, `when`
    // leading the text.
    void SpillWaitingRows(const std::string& when);
    void WriteRows(const std::vector<HistorySample>& history, const std::vector<AlarmEntry>& alarms,
                   RowsWritten& result);
    // False while a reader holds the file of recent rows (a backlog then waits unwritten).
    bool RecentFileIsFree();

    const std::chrono::seconds m_foldInterval;
    mutable std::mutex m_lock;
    CSqliteDb m_db;
    std::unique_ptr<Statements> m_statements;
    std::vector<HistorySample> m_history;
    std::vector<AlarmEntry> m_alarms;
    RowsWritten m_refused;  // rows refused before they reached the engine or by a fold
    std::chrono::steady_clock::time_point m_lastFold;
    std::chrono::steady_clock::time_point m_nextFoldTry;
    std::chrono::seconds m_foldPause{0};
    std::atomic<bool> m_open{false};
    std::string m_openError;  // why the last open failed
    bool m_openBusy = false;  // because another connection held the file
    bool m_retryOpen = false;  // the last open failed for a reason that may pass
    std::chrono::steady_clock::time_point m_nextOpenTry;
    std::chrono::milliseconds m_openPause{0};
    bool m_commitBlocked = false;  // the last group met a busy file of recent rows
    std::optional<std::chrono::steady_clock::time_point> m_waitingSince;  // rows kept out since
    std::string m_waitingReason;
    bool m_waitingBusy = true;  // a lock keeps them out, not a failure
    CSqliteDb m_probe;             // looks whether the file of recent rows is free
    size_t m_unfolded = 0;  // rows in the file of recent rows; a fold of none costs nothing
    bool m_asideWaiting = false;  // files set aside wait for a fold
    SetAsideFold m_foldedAtOpen;  // what the files left behind brought at the last open, for Open to tell
    std::string m_recentPath;     // the file of recent rows the writer logs into
    CHistoryWriterHeldRows m_held{kMaxHeldRows};  // rows committed and not yet folded
    FileIdentity m_recentFile;    // the file of recent rows the connection has open
    int64_t m_recentVersion = 0;  // its data version after this connection's last look
};
