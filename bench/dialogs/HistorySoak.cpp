// The whole program monitoring every device on the bus that TERVANA_COM_MAP names while the
// history-curve dialog is used again and again over a large log:
//     bench_dialogs_HistorySoak --generate-log DAYS
// fills the program's database with DAYS of every channel of 15 devices x 8 logged every 10 s,
// ending an hour ago, with the logging worker's indexes;
//     bench_dialogs_HistorySoak SECONDS
// scans the bus, runs 一键联机, starts monitoring, prints "monitoring <unix time>" and for
// SECONDS opens the dialog from the frame's menu command, queries every channel (全部) over the
// last week and over all dates in turn, zooms, pans, exports the .xls beside the program and
// closes it, cycle after cycle. Each cycle prints, after a pause of 2 s that follows it,
// "cycle N +S s rss MB (...) query S s stall MS ms" (the memory figures of MemoryFigures, then
// the longest time the window went without serving its events in any of its steps, then each
// step's); every minute "rss +S s MB (...)"; at the end what the resident size
// grew by since the first cycle and since the first cycle after the first fold. Boxes are
// answered OK. A failure prints its reason and ends with 1. Malloc takes huge pages where the
// program's start asks for them.
#include "bench/ProcessMemory.h"
#include "bench/dialogs/DialogSteps.h"
#include "bench/dialogs/GeneratedLog.h"
#include "bench/shell/ProgramSteps.h"
#include "comm/SerialCommandPool.h"
#include "dialogs/DlgHistoryChart.h"
#include "dialogs/HistoryQueryControls.h"
#include "framework/Locale.h"
#include "framework/MessageBox.h"
#include "history/HistoryDb.h"
#include "history/HistoryIndexes.h"
#include "model/Project.h"
#include "platform/ModuleDir.h"
#include "shell/App.h"
#include "shell/AppHugePages.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int64_t kDay = 86400;
constexpr int kLogPeriod = 10;
// The logged rows the writer keeps in memory until they are moved in, every ten minutes.
constexpr int64_t kFoldSeconds = 600;

int Fail(const char* step)
{
    std::printf("failed: %s\n", step);
    return 1;
}

int GenerateLog(int days)
{
    if (!OpenHistoryDb()) {
        return Fail("open the database");
    }
    const int64_t end = std::time(nullptr) / kLogPeriod * kLogPeriod - 3600;
    const int64_t rows = days * kDay / kLogPeriod * kLogDevices * kLogChannels;
    const bool written = WriteGeneratedLog(end - days * kDay, rows, kLogPeriod);
    if (!written) {
        return Fail("write the log");
    }
    CreateHistoryIndexes();
    std::printf("logged %lld rows\n", static_cast<long long>(rows));
    return 0;
}

const char* ScanConnectAndMonitor(CMainFrame& frame)
{
    if (const char* failed = ScanAndConnect(frame)) {
        return failed;
    }
    return StartMonitoring(frame);
}

// One cycle on the dialog the frame's menu command shows: 全部 over the last week, or over all
// dates, zoomed, panned, exported and closed.
struct Cycle {
    bool allDates = false;
    // The dialog's steps in order: its device list, 查询, the zoom, the pan, the export.
    static constexpr const char* kSteps[] = {"list", "query", "zoom", "pan", "export"};
    std::vector<UiStep> steps;
    double afterCloseMs = 0;  // the window's events right after the dialog closed
    bool done = false;

    double LongestStallMs() const
    {
        double longest = 0;
        for (const UiStep& step : steps) {
            longest = std::max(longest, step.longestStallMs);
        }
        return longest;
    }
};

void WorkOnDialog(CDlgHistoryChart& dialog, Cycle& cycle)
{
    const auto step = [&cycle](const UiStep& done) {
        cycle.steps.push_back(done);
        return done.done;
    };
    if (!step(RunUiStep([] {}, [&] { return dialog.DeviceCombo()->count() > 1; }))) {
        return;
    }
    dialog.DeviceCombo()->setCurrentIndex(0);
    if (cycle.allDates) {
        dialog.AllDatesRadio()->click();
    } else {
        dialog.RangeRadio()->click();
        const int64_t now = QDateTime::currentSecsSinceEpoch();
        SetPickerSeconds(dialog.StartPicker(), now - 7 * kDay);
        SetPickerSeconds(dialog.EndPicker(), now);
    }
    cycle.done = step(Query(dialog)) && step(Zoom(dialog, 4, 6)) && step(Pan(dialog)) && step(ExportXls(dialog));
}

// "list 12 query 80 ... close 3": the longest stall of each step in ms, then the time the
// window took for its events right after the dialog closed.
std::string StepStalls(const Cycle& cycle)
{
    std::string text;
    for (size_t i = 0; i < cycle.steps.size(); ++i) {
        text += std::string(Cycle::kSteps[i]) + " " + std::to_string(static_cast<int>(cycle.steps[i].longestStallMs)) +
                " ";
    }
    return text + "close " + std::to_string(static_cast<int>(cycle.afterCloseMs));
}

// "rss 80.1 MB (anon 70.2, file 9.9, peak 95.0 MB, malloc in use 25.0, free held 30.2, mapped
// 3.1 MB, sqlite 20.3 MB, 14 threads, arenas 40.1/20.3 8.2/1.0 ...)": the resident size, its
// anonymous and file-backed parts, its peak so far, malloc's figures (free held counts pages
// given back too), SQLite's memory in use, the threads, and per arena of malloc what it holds
// from the system and what of it is in use.
std::string MemoryFigures(double rss)
{
    const struct mallinfo2 heap = mallinfo2();
    std::string arenas;
    for (const ArenaMb& arena : ArenasMb()) {
        char figure[32];
        std::snprintf(figure, sizeof figure, "%s%.1f/%.1f", arenas.empty() ? "" : " ", arena.system, arena.inUse);
        arenas += figure;
    }
    char text[320];
    std::snprintf(text, sizeof text,
                  "rss %.1f MB (anon %.1f, file %.1f, peak %.1f MB, malloc in use %.1f, free held %.1f, mapped %.1f MB, "
                  "sqlite %.1f MB, %d threads, arenas ",
                  rss, StatusMb("RssAnon:"), StatusMb("RssFile:") + StatusMb("RssShmem:"), StatusMb("VmHWM:"),
                  heap.uordblks / 1048576.0, heap.fordblks / 1048576.0, heap.hblkhd / 1048576.0,
                  sqlite3_memory_used() / 1048576.0, static_cast<int>(StatusValue("Threads:")));
    return text + arenas + ")";
}

Cycle RunCycle(CMainFrame& frame, bool allDates)
{
    Cycle cycle;
    cycle.allDates = allDates;
    QTimer::singleShot(0, &frame, [&cycle] {
        if (auto* dialog = qobject_cast<CDlgHistoryChart*>(QApplication::activeModalWidget())) {
            WorkOnDialog(*dialog, cycle);
            dialog->reject();
        }
    });
    frame.OnHistoryCurve();
    QElapsedTimer clock;
    clock.start();
    QCoreApplication::processEvents();  // what the closed dialog left to do
    cycle.afterCloseMs = clock.nsecsElapsed() / 1e6;
    return cycle;
}

int Soak(int seconds)
{
    SetMessageBoxHandler([](const MessageBoxRequest&) { return IDOK; });
    const std::string exportPath = GetModuleDir() + "/soak-export.xls";
    SetSaveFileChooser([&exportPath](QWidget*, const QString&) { return QString::fromStdString(exportPath); });
    if (!theApp.InitInstance({QStringLiteral("TervanaQM6")})) {
        return Fail("start");
    }
    CMainFrame* frame = theApp.MainFrame();
    if (const char* failed = ScanConnectAndMonitor(*frame)) {
        return Fail(failed);
    }
    const int64_t start = QDateTime::currentSecsSinceEpoch();
    std::printf("monitoring %lld %zu devices, peak rss %.1f MB\n", static_cast<long long>(start),
                g_Project.DeviceCount(), StatusMb("VmHWM:"));
    std::fflush(stdout);

    QTimer rss;
    QObject::connect(&rss, &QTimer::timeout, [start] {
        std::printf("rss +%lld s %s\n", static_cast<long long>(QDateTime::currentSecsSinceEpoch() - start),
                    MemoryFigures(RssMb()).c_str());
        std::fflush(stdout);
    });
    rss.start(60'000);
    int failures = 0;
    double firstRss = 0;
    double foldedRss = 0;  // at the first cycle after the first fold
    double lastRss = 0;
    for (int n = 1; QDateTime::currentSecsSinceEpoch() - start < seconds; ++n) {
        const Cycle cycle = RunCycle(*frame, n % 2 == 0);
        failures += cycle.done ? 0 : 1;
        RunUntil([] { return false; }, 2000);  // a pause between two uses of the dialog
        // Once the closed dialog's memory was given back.
        lastRss = RssMb();
        firstRss = n == 1 ? lastRss : firstRss;
        const int64_t elapsed = QDateTime::currentSecsSinceEpoch() - start;
        foldedRss = foldedRss == 0 && elapsed > kFoldSeconds ? lastRss : foldedRss;
        std::printf("cycle %d +%lld s %s %s query %.2f s stall %.0f ms (%s)%s\n", n,
                    static_cast<long long>(elapsed), cycle.allDates ? "all dates" : "a week",
                    MemoryFigures(lastRss).c_str(), cycle.steps.size() > 1 ? cycle.steps[1].seconds : 0.0,
                    cycle.LongestStallMs(), StepStalls(cycle).c_str(), cycle.done ? "" : " (not finished)");
        std::fflush(stdout);
    }
    std::printf("rss at the first cycle %.1f MB, after the first fold %.1f MB, at the last %.1f MB: grown %.1f MB "
                "since the first cycle, %.1f MB since the first fold\n",
                firstRss, foldedRss, lastRss, lastRss - firstRss, foldedRss == 0 ? 0.0 : lastRss - foldedRss);
    frame->close();
    theApp.ExitInstance();
    return failures == 0 ? 0 : Fail("a cycle did not finish");
}

}  // namespace

int main(int argc, char** argv)
{
    RestartWithHugePages(argv);  // as the program does at its start
    QApplication application(argc, argv);
    RestoreCNumericAndTime();
    if (argc == 3 && std::string_view(argv[1]) == "--generate-log") {
        return GenerateLog(std::atoi(argv[2]));
    }
    return Soak(argc == 2 ? std::atoi(argv[1]) : 60);
}
