#pragma once
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class CDlgHistoryChart;

// Threads that keep a core each busy while they live, standing for other work on the machine.
class BusyThreads {
public:
    explicit BusyThreads(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_threads.emplace_back([this] {
                while (!m_stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~BusyThreads()
    {
        m_stop.store(true);
        for (std::thread& thread : m_threads) {
            thread.join();
        }
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The history-curve dialog driven as a user drives it, one step at a time, each timed from the
// event loop with the longest time the UI thread went without serving its events and the longest
// CPU time it spent itself in one piece, between two turns of the event loop.
struct UiStep {
    double seconds = 0;
    double longestStallMs = 0;
    double longestCpuMs = 0;
    long longestCpuPageFaults = 0;  // the page faults the UI thread took in that piece
    bool done = false;  // false: given up after three minutes
};

// Called first in a bench's main: the process started anew as the program starts (malloc's
// memory in huge pages), on Qt's offscreen platform unless QT_QPA_PLATFORM names another.
void StartAsTheProgram(char** argv);
// Once the application exists: C numbers and times, and malloc's thresholds, as the program's.
void SetUpAsTheProgram();

// Starts `action` from the event loop and serves events until `done` holds, ticking every
// millisecond: the step's time, the longest the UI thread went between two ticks and the most
// CPU time it spent between two of them, with the page faults it took meanwhile.
UiStep RunUiStep(const std::function<void()>& action, const std::function<bool()>& done);

// Each step ends once the chart's picture of its outcome is finished.

// 查询 up to the new curves drawn.
UiStep Query(CDlgHistoryChart& dialog);
// A left drag over the tenths `from`..`to` of the plot's width up to the finer drawing; a drag
// from right to left undoes the zoom.
UiStep Zoom(CDlgHistoryChart& dialog, int from, int to);
// A right drag across the plot in three moves of a twentieth of its width each.
UiStep Pan(CDlgHistoryChart& dialog);
// 导出Excel of what the dialog shows, to the file the save chooser names, up to its prompt.
UiStep ExportXls(CDlgHistoryChart& dialog);
