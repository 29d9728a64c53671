#include "dialogs/HistoryQueryThread.h"

#include <condition_variable>
#include <thread>

namespace {

struct RunningThreads {
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
};

// Never destroyed: a thread may still end while the program exits.
RunningThreads& Running()
{
    static auto* running = new RunningThreads;
    return *running;
}

}  // namespace

void StartHistoryQueryThread(std::function<void()> work)
{
    RunningThreads& running = Running();
    {
        std::lock_guard lock(running.mutex);
        ++running.count;
    }
    // Detached: the thread reaches nothing of the dialog that started it but the link.
    std::thread([&running, work = std::move(work)]() mutable {
        work();
        work = nullptr;
        std::lock_guard lock(running.mutex);
        --running.count;
        running.changed.notify_all();
    }).detach();
}

void WaitForHistoryQueryThreads()
{
    RunningThreads& running = Running();
    std::unique_lock lock(running.mutex);
    running.changed.wait(lock, [&running] { return running.count == 0; });
}
