#pragma once
// Test stand-ins for the main frame: a receiver thread in place of the UI thread, and a
// notify target that records what the worker and the commands send and post to it.
#include "comm/CommNotifyTarget.h"
#include "comm/SerialCommand.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

// Runs `handler` on the receiver's thread through `post` and waits until it has run, or
// until `stop` is requested before it started (it then never runs); as the program's
// frame does with its receiver-thread call.
inline bool SendAndWait(const std::function<bool(std::function<void()>)>& post, std::function<void()> handler,
                        std::stop_token stop)
{
    enum class Phase { Pending, Running, Done, Cancelled };
    struct Delivery {
        std::mutex mutex;
        std::condition_variable_any changed;
        Phase phase = Phase::Pending;
    };
    auto delivery = std::make_shared<Delivery>();
    auto task = [delivery, handler = std::move(handler)] {
        {
            std::lock_guard lock(delivery->mutex);
            if (delivery->phase == Phase::Cancelled) {
                return;
            }
            delivery->phase = Phase::Running;
        }
        handler();
        std::lock_guard lock(delivery->mutex);
        delivery->phase = Phase::Done;
        delivery->changed.notify_all();
    };
    if (!post(std::move(task))) {
        return false;
    }
    std::unique_lock lock(delivery->mutex);
    if (delivery->changed.wait(lock, stop, [&] { return delivery->phase == Phase::Done; })) {
        return true;
    }
    if (delivery->phase == Phase::Pending) {
        delivery->phase = Phase::Cancelled;
        return false;
    }
    // Stopped while the handler runs: it ends on its own.
    delivery->changed.wait(lock, [&] { return delivery->phase == Phase::Done; });
    return true;
}

// Runs posted tasks in order on its own thread; while held, tasks stay queued.
class ReceiverThread {
public:
    ReceiverThread() : m_thread([this] { Run(); }) {}
    ~ReceiverThread()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    bool Post(std::function<void()> task)
    {
        {
            std::lock_guard lock(m_mutex);
            m_tasks.push_back(std::move(task));
        }
        m_changed.notify_all();
        return true;
    }

    void Hold(bool held)
    {
        {
            std::lock_guard lock(m_mutex);
            m_held = held;
        }
        m_changed.notify_all();
    }

    // Waits until at least `count` tasks are queued.
    void WaitUntilQueued(size_t count)
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_tasks.size() >= count; });
    }

    // Waits until no task is queued (and none runs).
    void Drain()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_tasks.empty() && !m_running; });
    }

private:
    void Run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [this] { return m_quit || (!m_held && !m_tasks.empty()); });
            if (m_quit) {
                return;
            }
            auto task = std::move(m_tasks.front());
            m_tasks.pop_front();
            m_running = true;
            lock.unlock();
            task();
            lock.lock();
            m_running = false;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<void()>> m_tasks;
    bool m_held = false;
    bool m_running = false;
    bool m_quit = false;
    std::thread m_thread;
};

struct PostedMessage {
    unsigned message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
    std::optional<CommProgress> progress;
};

struct CommandReport {
    SerialCommandKind kind;
    COMM_RESULT result;
    size_t queuedAtReport;  // commands in the pool's queue while the report was handled
};

class RecordingNotifyTarget : public CommNotifyTarget {
public:
    // Runs on the receiver thread for every report, before it is recorded.
    std::function<void(CSerialCommandBase& command, COMM_RESULT result)> onReport;
    // Runs on the posting thread for every progress message.
    std::function<void(const CommProgress& progress)> onProgress;
    // Gives the number of queued commands at each report.
    std::function<size_t()> queuedCount = [] { return size_t{0}; };

    bool Post(unsigned message, uintptr_t wParam, intptr_t lParam) override
    {
        Record({message, wParam, lParam, std::nullopt});
        return true;
    }

    bool PostProgress(unsigned message, const CommProgress& progress, intptr_t lParam) override
    {
        Record({message, 0, lParam, progress});
        if (onProgress) {
            onProgress(progress);
        }
        return true;
    }

    void SendCommandDone(std::shared_ptr<CSerialCommandBase> command, COMM_RESULT result,
                         std::stop_token stop) override
    {
        SendAndWait([this](std::function<void()> task) { return receiver.Post(std::move(task)); },
                    [this, command, result] {
                        const size_t queued = queuedCount();
                        if (onReport) {
                            onReport(*command, result);
                        }
                        {
                            std::lock_guard lock(m_mutex);
                            m_reports.push_back({command->Kind(), result, queued});
                        }
                        m_changed.notify_all();
                    },
                    stop);
    }

    std::vector<PostedMessage> Messages() const
    {
        std::lock_guard lock(m_mutex);
        return m_messages;
    }

    std::vector<CommandReport> Reports() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }

    // Waits until `done` holds for the reports so far; false after `timeout`.
    bool WaitForReports(const std::function<bool(const std::vector<CommandReport>&)>& done,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, timeout, [&] { return done(m_reports); });
    }

private:
    void Record(PostedMessage message)
    {
        {
            std::lock_guard lock(m_mutex);
            m_messages.push_back(std::move(message));
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<PostedMessage> m_messages;
    std::vector<CommandReport> m_reports;

public:
    // Last member: its thread ends before the records above go away.
    ReceiverThread receiver;
};

// Reports of one kind.
inline size_t CountReports(const std::vector<CommandReport>& reports, SerialCommandKind kind)
{
    size_t count = 0;
    for (const auto& report : reports) {
        count += report.kind == kind ? 1 : 0;
    }
    return count;
}
