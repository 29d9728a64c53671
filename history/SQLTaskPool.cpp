#include "history/SQLTaskPool.h"

#include "history/ChannelSnapshot.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryIndexes.h"
#include "history/RecentRows.h"
#include "history/SetAsideRows.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"
#include "model/Project.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace {

// An interrupted statement ends at the engine's next look at the interrupt.
constexpr auto kInterruptWait = std::chrono::milliseconds(1000);

// Every served channel of every online device of the project with a recent reading, at `stime`.
std::vector<HistorySample> ProjectSnapshot(int64_t stime)
{
    return SnapshotOnlineChannels(g_Project.Devices(), g_Project.m_table, stime);
}

}  // namespace

CSQLTaskPool& GetSQLTaskPool()
{
    static CSQLTaskPool* const pool = new CSQLTaskPool;
    return *pool;
}

void CSQLTaskPool::Start()
{
    Stop();
    {
        // A failed open is tried again by the groups, which tell what keeps their rows out.
        std::lock_guard use(m_writerUse);
        m_workerRunning = true;
        m_writer.Open();
    }
    std::promise<void> ended;
    m_workerEnded = ended.get_future();
    m_worker = std::jthread(
        [this](std::stop_token stop, std::promise<void> done) { WorkerLoop(stop, std::move(done)); },
        std::move(ended));
    std::promise<void> built;
    m_indexesBuilt = built.get_future().share();
    m_indexBuild = std::jthread([built = std::move(built)]() mutable {
        CreateHistoryIndexes();
        built.set_value();
    });
}

bool FoldRecentHistoryRows(std::string* why)
{
    return GetSQLTaskPool().FoldRecentRows(why);
}

bool CSQLTaskPool::FoldRecentRows(std::string* why)
{
    if (m_writer.IsOpen()) {
        return m_writer.Fold(why);
    }
    // Rows a stopped writer could not fold wait in their files until a fold takes them; the
    // writer itself opens for it, so no start of logging meanwhile opens a second one.
    if ((!std::filesystem::exists(OwnersRecentRowsPath()) && SetAsideFilesToFold().empty()) ||
        !OwnsHistoryDb(GetDatabasePath())) {
        return true;
    }
    std::lock_guard use(m_writerUse);
    if (m_writer.IsOpen()) {
        return m_writer.Fold(why);
    }
    if (m_workerRunning) {
        // Logging waits for its writer's next open: the file is not to be opened beside it.
        if (why) {
            *why = "历史数据库暂时无法打开，新记录尚未并入，请稍后再试";
        }
        return false;
    }
    if (!m_writer.Open(why)) {
        m_writer.Close();
        return false;
    }
    const bool folded = m_writer.Fold(why);
    m_writer.Close();
    return folded;
}

bool CSQLTaskPool::LogRows(std::span<const HistorySample> history, std::span<const AlarmEntry> alarms)
{
    std::lock_guard use(m_writerUse);
    const bool ownOpen = !m_writer.IsOpen();
    if (ownOpen && (m_workerRunning || !m_writer.Open())) {
        return false;  // logging's writer is waiting for its own open
    }
    const RowsWritten rows = m_writer.CommitRows(history, alarms);
    // The running worker's own rows may have gone in with the group.
    const bool done = rows.refused == 0 && rows.written >= history.size() + alarms.size() && m_writer.Fold();
    if (ownOpen) {
        m_writer.Close();
    }
    return done;
}

bool CSQLTaskPool::WithFilesClosed(const std::function<bool()>& work, bool dropRecent, std::string* error)
{
    if (!dropRecent && !FoldRecentRows(error)) {
        return false;
    }
    std::lock_guard use(m_writerUse);
    return m_writer.WithFilesClosed(work, dropRecent, error);
}

bool CSQLTaskPool::ClearTable(const std::string& table, std::string* error)
{
    // No open of the writer comes between the check and the clear.
    std::lock_guard use(m_writerUse);
    if (m_writer.IsOpen()) {
        try {
            m_writer.ClearTable(table);
            return true;
        } catch (const std::exception& e) {
            if (error) {
                *error = FailureText("历史记录无法清空", e);
            }
            return false;
        }
    }
    return FoldRecentRows(error) && WithHistoryDbWriter(
                                        [&](CSqliteDb& db) {
                                            CSqliteTransaction transaction(db);
                                            db.ExecDml("DELETE FROM " + table + ";");
                                            db.ExecDml("DELETE FROM sqlite_sequence WHERE name = '" + table + "';");
                                            transaction.Commit();
                                            return true;
                                        },
                                        error);
}

void CSQLTaskPool::GatherQueuedRows()
{
    std::deque<std::unique_ptr<CHistoryTask>> left;
    {
        std::lock_guard lock(m_queueLock);
        left.swap(m_tasks);
    }
    for (const std::unique_ptr<CHistoryTask>& task : left) {
        if (task->AddsRows()) {
            task->Run();
        }
    }
}

void CSQLTaskPool::Stop(std::chrono::milliseconds drainFor)
{
    if (m_indexBuild.joinable()) {
        InterruptHistoryIndexBuild();
        m_indexBuild.join();
    }
    if (!m_worker.joinable()) {
        GatherQueuedRows();
        std::lock_guard use(m_writerUse);
        m_workerRunning = false;
        m_writer.Close();
        return;
    }
    {
        std::lock_guard lock(m_queueLock);
        m_worker.request_stop();
    }
    if (m_workerEnded.wait_for(drainFor) != std::future_status::ready) {
        GatherQueuedRows();
        InterruptHistoryDb(m_worker.get_id());
        m_writer.InterruptThread(m_worker.get_id());
        if (m_workerEnded.wait_for(kInterruptWait) != std::future_status::ready) {
            // It ends by itself once its statement returns; the pool outlives it.
            std::fprintf(stderr, "logging worker did not stop after its interrupt\n");
            m_worker.detach();
        }
        ResumeHistoryDb();
        m_writer.ClearInterrupt();
    }
    if (m_worker.joinable()) {
        m_worker.join();
    }
    GatherQueuedRows();
    if (m_writer.WaitingRows() > 0) {
        CommitGroup();  // rows a busy file kept out: their last try
    }
    std::lock_guard use(m_writerUse);
    m_workerRunning = false;
    m_writer.Close();  // what is still waiting goes into a file of its own
}

bool CSQLTaskPool::IsRunning() const
{
    return m_worker.joinable();
}

bool CSQLTaskPool::Enqueue(std::unique_ptr<CHistoryTask> task)
{
    if (!task) {
        return false;
    }
    {
        std::lock_guard lock(m_queueLock);
        m_tasks.push_back(std::move(task));
    }
    m_queueChanged.notify_one();
    return true;
}

std::optional<std::vector<HistorySample>> CSQLTaskPool::StampedSnapshot(CBeatStamp& stamp,
                                                                         std::chrono::system_clock::time_point beatTime)
{
    std::lock_guard lock(m_stampLock);
    const std::optional<int64_t> stime = stamp.Next(beatTime);
    if (!stime) {
        return std::nullopt;
    }
    return ProjectSnapshot(*stime);
}

bool CSQLTaskPool::QueueAddHisChannelTask(std::chrono::system_clock::time_point beatTime)
{
    if (!m_bLogging) {
        return false;
    }
    auto samples = StampedSnapshot(m_historyStamp, beatTime);
    return samples && Enqueue(std::make_unique<CAddHisChannelTask>(std::move(*samples)));
}

bool CSQLTaskPool::QueueAddHisAlarmTask(std::chrono::system_clock::time_point beatTime)
{
    if (!m_bLogging) {
        return false;
    }
    auto samples = StampedSnapshot(m_alarmStamp, beatTime);
    return samples && Enqueue(std::make_unique<CAddHisAlarmTask>(AlarmEntriesOf(*samples)));
}

void CSQLTaskPool::SetWriteFailureHandler(WriteFailureHandler handler)
{
    std::lock_guard lock(m_failureLock);
    m_onWriteFailure = std::move(handler);
}

void CSQLTaskPool::NoteSnapshotWritten(const RowsWritten& rows)
{
    if (rows.written > 0) {
        std::lock_guard lock(m_failureLock);
        m_failureTold = false;
    } else if (rows.refused > 0) {
        ReportFailure(rows.error, false);
    } else if (!rows.held.empty()) {
        ReportFailure(rows.held, true);
    }
}

void CSQLTaskPool::ReportFailure(const std::string& reason, bool rowsKept)
{
    WriteFailureHandler handler;
    {
        std::lock_guard lock(m_failureLock);
        if (m_failureTold) {
            return;
        }
        m_failureTold = true;
        handler = m_onWriteFailure;
    }
    if (handler) {
        handler(reason, rowsKept);
    }
}

std::unique_ptr<CHistoryTask> CSQLTaskPool::WaitForTask(std::stop_token& stop)
{
    std::unique_lock lock(m_queueLock);
    // A stop lets the worker write what is queued before it ends.
    m_queueChanged.wait(lock, stop, [this] { return !m_tasks.empty(); });
    if (m_tasks.empty()) {
        return nullptr;
    }
    std::unique_ptr<CHistoryTask> task = std::move(m_tasks.front());
    m_tasks.pop_front();
    return task;
}

size_t CSQLTaskPool::QueuedTaskCount() const
{
    std::lock_guard lock(m_queueLock);
    return m_tasks.size();
}

bool CSQLTaskPool::QueueIsEmpty() const
{
    std::lock_guard lock(m_queueLock);
    return m_tasks.empty();
}

void CSQLTaskPool::CommitGroup()
{
    if (m_writer.HasGroup()) {
        NoteSnapshotWritten(m_writer.CommitGroup());
    }
}

void CSQLTaskPool::WorkerLoop(std::stop_token stop, std::promise<void> ended)
{
    while (std::unique_ptr<CHistoryTask> task = WaitForTask(stop)) {
        const bool addsRows = task->AddsRows();
        if (!addsRows) {
            m_indexesBuilt.wait();
            CommitGroup();
            m_writer.Fold();
        }
        task->Run();
        if (!addsRows || QueueIsEmpty()) {
            CommitGroup();
            m_writer.FoldWhenDue();
        }
    }
    ended.set_value();  // rows a busy file kept out get their last try from Stop
}
