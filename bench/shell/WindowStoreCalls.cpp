// The window's thread's calls into the history store, timed one by one: the whole program on the
// bus that TERVANA_COM_MAP names scans it, brings every device online and monitors for SECONDS
// (default 120), while the calls the window makes into the store are made as it makes them:
//   - 停止 and 开始 (the logging worker switched off, its rows moved in, and on again), after
//     STOP_EVERY seconds of monitoring each (default 30),
//   - a history dialog (历史曲线) opened and closed at once, while its device list is read, every
//     3 s (only its close is timed),
//   - the close of the program (rows that wait spilled, the workers stopped, the database closed).
//     bench_shell_WindowStoreCalls [SECONDS] [STOP_EVERY]
// Prints each call's count, its longest time on the window's thread and how many took over
// 100 ms (target: none). Run it quiet, beside a second program that reads (bench_shell_
// SecondProgramReader) and beside busy processes: bench/shell/window_store_calls.sh does.
#include "bench/shell/ProgramSteps.h"
#include "dialogs/DlgHistoryChart.h"
#include "framework/Locale.h"
#include "shell/App.h"
#include "shell/ChartView.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr qint64 kStallMs = 100;

struct CallTimes {
    int calls = 0;
    qint64 longestMs = 0;
    int over = 0;  // calls over kStallMs
};

class WindowCalls {
public:
    void Time(const std::string& name, const std::function<void()>& call)
    {
        QElapsedTimer took;
        took.start();
        call();
        const qint64 ms = took.elapsed();
        CallTimes& times = m_times[name];
        ++times.calls;
        times.longestMs = std::max(times.longestMs, ms);
        if (ms > kStallMs) {
            ++times.over;
            std::printf("%s took %lld ms\n", name.c_str(), static_cast<long long>(ms));
            std::fflush(stdout);
        }
    }

    void Print() const
    {
        for (const auto& [name, times] : m_times) {
            std::printf("%-28s %5d calls, longest %5lld ms, %d over %lld ms\n", name.c_str(), times.calls,
                        static_cast<long long>(times.longestMs), times.over, static_cast<long long>(kStallMs));
        }
    }

private:
    std::map<std::string, CallTimes> m_times;
};

int Fail(CMainFrame& frame, const char* step)
{
    std::printf("failed: %s\n", step);
    frame.close();
    theApp.ExitInstance();
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 120;
    const int stopEvery = argc > 2 ? std::atoi(argv[2]) : 30;
    QApplication application(argc, argv);
    RestoreCNumericAndTime();
    PrintBoxesAnsweringNo();
    if (!theApp.InitInstance({QStringLiteral("TervanaQM6")})) {
        std::printf("failed: start\n");
        return 1;
    }
    CMainFrame& frame = *theApp.MainFrame();
    if (const char* failed = ScanAndConnect(frame)) {
        return Fail(frame, failed);
    }
    if (const char* failed = StartMonitoring(frame)) {
        return Fail(frame, failed);
    }
    std::printf("monitoring\n");
    std::fflush(stdout);

    WindowCalls calls;
    QTimer dialog;
    QObject::connect(&dialog, &QTimer::timeout, [&calls] {
        auto opened = std::make_unique<CDlgHistoryChart>();
        opened->show();
        calls.Time("dialog closed, list read", [&opened] {
            opened->close();
            opened.reset();
        });
    });
    dialog.start(3000);
    QTimer stopStart;
    QObject::connect(&stopStart, &QTimer::timeout, [&calls, &frame] {
        calls.Time("停止", [&frame] { frame.OnStopMonitor(); });
        QTimer::singleShot(1000, &frame, [&calls, &frame] {
            calls.Time("开始", [&frame] { frame.OnStartMonitor(); });
        });
    });
    stopStart.start(stopEvery * 1000);

    RunUntil([] { return false; }, seconds * 1000);
    dialog.stop();
    stopStart.stop();
    calls.Time("close", [&frame] { frame.close(); });
    calls.Print();
    theApp.ExitInstance();
    return 0;
}
