#pragma once
#include "comm/CommNotifyTarget.h"
#include "comm/SerialCommand.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// All bus traffic goes through one queue and one worker thread. The worker takes the front
// command, runs it, reports it to the notify target and drops it; while monitoring is on and
// the queue is empty it queues the next monitoring cycle itself and measures each cycle.
// Every pass of the worker ends with a 10 ms pause; with nothing queued and monitoring off it
// sleeps until a command is queued or the worker is stopped. The user interface queues commands and
// reads the flags; the flags are atomics, the queue has its own lock that is never held
// while a command runs.
class CSerialCommandPool {
public:
    CSerialCommandPool() = default;
    CSerialCommandPool(const CSerialCommandPool&) = delete;
    CSerialCommandPool& operator=(const CSerialCommandPool&) = delete;
    ~CSerialCommandPool();

    // Ends a running worker (see Stop), then starts a new one.
    void Start();
    // Asks the worker to stop, wakes it wherever it waits (pass pause, bus pacing, reply,
    // report) and joins it; it leaves within the bus transaction in progress. Then deletes every
    // queued command and closes the port. Clears the watch flag; the stop request stays set
    // until the next Start.
    void Stop();
    bool IsRunning() const { return m_worker.joinable(); }

    // The window that receives the reports; copied into every command made afterwards.
    void SetNotifyTarget(std::shared_ptr<CommNotifyTarget> target);
    std::shared_ptr<CommNotifyTarget> NotifyTarget() const;

    void EnqueueSerialCommand(std::shared_ptr<CSerialCommandBase> command, bool atFront);
    std::shared_ptr<CSerialCommandBase> PeekSerialCommand() const;
    // Drops that command from the queue; false when it is not queued.
    bool RemoveSerialCommand(const CSerialCommandBase* command);
    void ClearSerialCommands();
    size_t QueuedCommandCount() const;

    // Factories: each makes one command for the current notify target and queues it at the
    // front, so the command queued last runs first.
    void QueueGetMainAllDevice();
    void QueueReadSinglePlcStatus(std::shared_ptr<CDevice> device);
    void QueueReadAllReg(std::shared_ptr<CDevice> device);
    // A channel that is not one of the device's is not taken; the command then does nothing.
    void QueueReadSingleChannelRegs(std::shared_ptr<CDevice> device, CDeviceChannel* channel);
    void QueueWatchStart(std::shared_ptr<CDevice> device);
    // A monitoring cycle; one that follows a connect is queued again after a failure until
    // one succeeds or the failure limit ends it, as monitoring cycles are.
    void QueueReadAllStatus(bool afterConnect);
    void QueueWriteReg(std::shared_ptr<CDevice> device, CDeviceChannel* channel, int station, int address,
                       int value);
    void QueueOnceReadAllPlcConnect();

    // True while a batch read should stop: an abort was requested, or the worker is stopping.
    bool IsSerialAbortRequested() const { return m_bAbort || m_bStop; }
    void RequestSerialAbort() { m_bAbort = true; }
    // A batch or channel read clears the request of an earlier one just before it turns
    // busy, so that an abort the user requests while it is busy reaches it.
    void ClearSerialAbort() { m_bAbort = false; }

    void SetWatchEnabled(bool on)
    {
        m_bWatch = on;
        WakeWorker();
    }
    bool IsWatchEnabled() const { return m_bWatch; }
    uint32_t GetWatchCycleMs() const { return m_dwCycleMs; }
    void SetLinkOnline(bool on) { m_bLinkOnline = on; }
    bool IsLinkOnline() const { return m_bLinkOnline; }
    void SetStatusValid(bool on) { m_bStatusValid = on; }
    bool IsStatusValid() const { return m_bStatusValid; }
    void SetSerialBusy(bool on) { m_bBusy = on; }
    bool IsSerialBusy() const { return m_bBusy; }

    // Whether a long user read should give way to a monitoring cycle now: monitoring is on
    // and no cycle has started for kCycleTurn.
    bool CycleDue() const;
    static constexpr std::chrono::milliseconds kCycleTurn{200};

    // A pause that shapes the bus traffic; ends early when the worker is asked to stop.
    void PauseBus(std::chrono::milliseconds duration);

    // How long monitoring cycles may keep failing before monitoring ends (a minute). A
    // shorter fault is retried: the devices show offline until a cycle succeeds again.
    void SetCycleFailureLimit(std::chrono::milliseconds limit) { m_cycleFailureLimitMs = limit.count(); }
    std::chrono::milliseconds CycleFailureLimit() const { return std::chrono::milliseconds(m_cycleFailureLimitMs); }
    static constexpr std::chrono::milliseconds kDefaultCycleFailureLimit{60000};

    static constexpr std::chrono::milliseconds kPassPause{10};

private:
    void WorkerLoop(std::stop_token stop);
    void RunCommand(const std::shared_ptr<CSerialCommandBase>& command, std::stop_token stop);
    // After a monitoring cycle: keeps the time of the first of a run of failed cycles, and
    // ends monitoring once the run has lasted the failure limit.
    void NoteCycleResult(CSerialCommandBase& command, COMM_RESULT result, std::chrono::steady_clock::time_point now);
    template <class Command>
    std::shared_ptr<Command> MakeCommand() const;  // defined with the factories
    void WakeWorker();
    void WaitForWork();

    mutable std::mutex m_queueLock;
    std::deque<std::shared_ptr<CSerialCommandBase>> m_commands;

    mutable std::mutex m_notifyLock;
    std::shared_ptr<CommNotifyTarget> m_pNotify;

    std::jthread m_worker;  // started and joined only by the thread that owns the pool
    std::mutex m_pauseLock;
    std::condition_variable m_pauseWake;

    std::atomic<uint32_t> m_dwCycleMs{0};
    std::atomic<std::chrono::steady_clock::rep> m_lastCycleAt{0};
    std::atomic<int64_t> m_cycleFailureLimitMs{kDefaultCycleFailureLimit.count()};
    std::optional<std::chrono::steady_clock::time_point> m_failingSince;  // worker only
    std::atomic<bool> m_bStop{false};
    std::atomic<bool> m_bAbort{false};
    std::atomic<bool> m_bWatch{false};
    std::atomic<bool> m_bLinkOnline{false};
    std::atomic<bool> m_bStatusValid{false};
    std::atomic<bool> m_bBusy{false};
};

// The one pool of the program, made on first use and never deleted.
CSerialCommandPool& GetSerialCommandPool();
// Starts the worker of the one pool (ending a running one first).
void StartSerialCommandPool();
// Stops the worker of the one pool; does nothing when no pool has been made.
void StopSerialCommandPool();
