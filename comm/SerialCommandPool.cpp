/*
 * Holds the program's one command pool and runs its worker: the worker waits for work, takes the
 * front command without removing it, runs it, reports it to the notify target, then removes it by
 * address. While monitoring is on and the queue is empty, the worker queues a monitoring cycle
 * itself, times it, and counts a run of failed cycles toward the failure limit. A command that
 * gives way stays queued behind a fresh cycle. The queue lock is taken only for short queue
 * operations, and m_pauseLock with its condition variable carries every wait and wake-up.
 */
#include "comm/SerialCommandPool.h"

#include "comm/ComPort.h"
#include "comm/SerialCommands.h"

#include <algorithm>

namespace {

// Atomic so that StopSerialCommandPool can read it without making a pool.
std::atomic<CSerialCommandPool*> g_pSerialCommandPool{nullptr};
std::once_flag g_poolMade;

} // namespace

CSerialCommandPool& GetSerialCommandPool()
{
    // call_once makes the pool exactly once even when several threads ask first.
    std::call_once(g_poolMade, [] { g_pSerialCommandPool = new CSerialCommandPool; });
    return *g_pSerialCommandPool;
}

void StartSerialCommandPool()
{
    GetSerialCommandPool().Start();
}

void StopSerialCommandPool()
{
    if (CSerialCommandPool* pool = g_pSerialCommandPool) {
        pool->Stop();
    }
}

CSerialCommandPool::~CSerialCommandPool()
{
    Stop();
}

void CSerialCommandPool::Start()
{
    // Stop leaves m_bStop set, so the flag is cleared only after it, or the new worker would leave
    // at once.
    Stop();
    m_bStop = false;
    m_failingSince.reset();  // a new worker starts with no run of failed cycles
    m_worker = std::jthread([this](std::stop_token stop) { WorkerLoop(stop); });
}

void CSerialCommandPool::Stop()
{
    m_bStop = true;
    m_bWatch = false;
    if (m_worker.joinable()) {
        m_worker.request_stop();
        WakeWorker();
        // A reply the worker waits for, or a write the line does not take, would hold it up
        // for its whole time-out.
        InterruptSerialLine(true);
        m_worker.join();
        // Cleared only after the join, so the line works again for the next worker.
        InterruptSerialLine(false);
    }
    // Done after the join, so no command is running while the queue is emptied.
    ClearSerialCommands();
    CloseSharedComPort();
}

void CSerialCommandPool::WakeWorker()
{
    // Taking the lock orders the stop flag before the wake-up, so a worker that is about
    // to wait sees the flag.
    { std::lock_guard lock(m_pauseLock); }
    m_pauseWake.notify_all();
}

void CSerialCommandPool::PauseBus(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_pauseLock);
    m_pauseWake.wait_for(lock, duration, [this] { return m_bStop.load(); });
}

void CSerialCommandPool::WaitForWork()
{
    std::unique_lock lock(m_pauseLock);
    // The predicate runs under m_pauseLock and takes m_queueLock inside it; EnqueueSerialCommand
    // frees the queue lock before WakeWorker takes the pause lock, so the two locks are never
    // taken in the opposite order.
    m_pauseWake.wait(lock, [this] { return m_bStop || m_bWatch || QueuedCommandCount() > 0; });
}

void CSerialCommandPool::SetNotifyTarget(std::shared_ptr<CommNotifyTarget> target)
{
    std::lock_guard lock(m_notifyLock);
    m_pNotify = std::move(target);
}

std::shared_ptr<CommNotifyTarget> CSerialCommandPool::NotifyTarget() const
{
    std::lock_guard lock(m_notifyLock);
    return m_pNotify;
}

void CSerialCommandPool::WorkerLoop(std::stop_token stop)
{
    while (!m_bStop) {
        WaitForWork();
        // The command stays queued while it runs; others may be pushed in front of it meanwhile,
        // so it is later removed by its address, not from the front.
        auto command = PeekSerialCommand();
        if (!command && m_bWatch) {
            // The pass that finds the queue empty runs the cycle it queues, so cycles
            // follow each other one pass pause apart.
            QueueReadAllStatus(false);
            command = PeekSerialCommand();
        }
        if (command) {
            RunCommand(command, stop);
        }
        PauseBus(kPassPause);
    }
}

void CSerialCommandPool::RunCommand(const std::shared_ptr<CSerialCommandBase>& command, std::stop_token stop)
{
    // Only a monitoring cycle stamps m_lastCycleAt, which CycleDue measures against.
    const bool cycle = command->Kind() == SerialCommandKind::ReadAllStatus;
    if (command->Kind() == SerialCommandKind::WatchStart) {
        m_failingSince.reset();
    }
    const auto started = std::chrono::steady_clock::now();
    if (cycle) {
        m_lastCycleAt = started.time_since_epoch().count();
    }
    const COMM_RESULT result = command->Execute();
    // With monitoring on, the new cycle is queued at the front, ahead of this command, so the next
    // pass runs the cycle and the one after resumes the command.
    if (command->m_bGaveWay) {
        // Its work goes on after the cycle, which runs first; it stays queued and unreported.
        command->m_bGaveWay = false;
        if (m_bWatch) {
            QueueReadAllStatus(false);
        }
        return;
    }
    if (cycle) {
        const auto ended = std::chrono::steady_clock::now();
        m_dwCycleMs = static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(ended - started).count());
        NoteCycleResult(*command, result, started);
    }
    // Reported before it leaves the queue, while the report still runs on the worker thread.
    if (auto target = NotifyTarget()) {
        target->SendCommandDone(command, result, stop);
    }
    RemoveSerialCommand(command.get());
}

bool CSerialCommandPool::CycleDue() const
{
    const auto sinceCycle = std::chrono::steady_clock::now().time_since_epoch().count() - m_lastCycleAt.load();
    return m_bWatch && sinceCycle >= std::chrono::duration_cast<std::chrono::steady_clock::duration>(kCycleTurn).count();
}

void CSerialCommandPool::NoteCycleResult(CSerialCommandBase& command, COMM_RESULT result,
                                         std::chrono::steady_clock::time_point now)
{
    if (result == COMM_OK) {
        m_failingSince.reset();
        return;
    }
    if (!m_failingSince) {
        m_failingSince = now;
    }
    // With the 60000 ms default, a first failure at time t starts the run; the first failed cycle
    // at t + 60 s or later ends monitoring. Any successful cycle, or a WatchStart, clears the run.
    if (now - *m_failingSince >= CycleFailureLimit()) {
        m_failingSince.reset();
        SetWatchEnabled(false);
        // Only cycles reach here, so the command is a ReadAllStatus.
        static_cast<CSerialCommandReadAllStatus_MultiChannel&>(command).m_bMonitoringEnded = true;
    }
}

void CSerialCommandPool::EnqueueSerialCommand(std::shared_ptr<CSerialCommandBase> command, bool atFront)
{
    if (!command) {
        return;
    }
    {
        std::lock_guard lock(m_queueLock);
        // Front pushes make the command queued last run first.
        if (atFront) {
            m_commands.push_front(std::move(command));
        } else {
            m_commands.push_back(std::move(command));
        }
    }
    // Woken after the queue lock is freed, keeping the lock order of WaitForWork.
    WakeWorker();
}

std::shared_ptr<CSerialCommandBase> CSerialCommandPool::PeekSerialCommand() const
{
    std::lock_guard lock(m_queueLock);
    return m_commands.empty() ? nullptr : m_commands.front();
}

bool CSerialCommandPool::RemoveSerialCommand(const CSerialCommandBase* command)
{
    std::lock_guard lock(m_queueLock);
    auto found = std::find_if(m_commands.begin(), m_commands.end(),
                              [command](const auto& queued) { return queued.get() == command; });
    if (found == m_commands.end()) {
        return false;
    }
    m_commands.erase(found);
    return true;
}

void CSerialCommandPool::ClearSerialCommands()
{
    // The commands are destroyed after the lock is released, so releasing their devices never
    // happens under the queue lock.
    std::deque<std::shared_ptr<CSerialCommandBase>> dropped;
    {
        std::lock_guard lock(m_queueLock);
        dropped.swap(m_commands);
    }
}

size_t CSerialCommandPool::QueuedCommandCount() const
{
    std::lock_guard lock(m_queueLock);
    return m_commands.size();
}
