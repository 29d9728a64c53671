#include "dialogs/HistoryQueryThread.h"

#include <condition_variable>
#include <thread>

namespace {

std::mutex g_runningMutex;
std::condition_variable g_runningChanged;
int g_running = 0;

}  // namespace

void StartHistoryQueryThread(std::function<void()> work)
{
    {
        std::lock_guard lock(g_runningMutex);
        ++g_running;
    }
    // Detached: the thread reaches nothing of the dialog that started it but the link.
    std::thread([work = std::move(work)]() mutable {
        work();
        work = nullptr;
        std::lock_guard lock(g_runningMutex);
        --g_running;
        g_runningChanged.notify_all();
    }).detach();
}

void WaitForHistoryQueryThreads()
{
    std::unique_lock lock(g_runningMutex);
    g_runningChanged.wait(lock, [] { return g_running == 0; });
}
