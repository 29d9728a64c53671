// The history-curve dialog's work on a log of 100,000,000 rows: 15 devices of 8 channels logged
// once a second for about 9.6 days, with the indexes the logging worker adds.
//
// Figures to reach, each reported with the process's peak resident size over its own runs
// (peak_rss_mb, the peak is reset before each benchmark):
//  - BM_DeviceList: the device list of the dialog in at most 50 ms;
//    anchor, side by side: BM_DeviceListDistinct, the SELECT DISTINCT over the whole table;
//  - BM_QueryOneChannelAllDates: one channel over all dates, ready to draw, in at most 2 s and
//    200 MB;
//  - BM_QueryAllAllDates: every device and channel over all dates, in at most 400 MB;
//  - BM_QueryOneDeviceAllDates: the 8 channels of one device over all dates;
//  - BM_QueryOneChannelOneDay: one channel over one day in the middle of the log, in at most 50 ms;
//  - BM_QueryAllChannelsTwoHours: all 120 channels over two hours, in at most 1 s;
//  - BM_ZoomOneChannel: the finer drawing of one channel after a zoom, in at most 50 ms;
//  - BM_DialogAllChannelsTwoHours: the history dialog's whole step, from a click of 查询 for
//    every channel over two hours to the painted chart, in at most 0.5 s;
//  - BM_DialogFirstQuery: the same step as the first query of the first dialog of a newly
//    started process of this program, cold, in at most 0.5 s;
//  - BM_DialogAllChannelsLongRanges: 全部 over a week, then over all dates, to the painted chart;
//  - BM_DialogResize: a resize of the dialog showing those 120 curves to 1920 x 1080 and back, in
//    at most 50 ms;
//  - BM_DialogZoomAllChannels: the dialog's step from a zoom on those 120 curves to the painted
//    finer drawing, in at most 0.5 s.
//    These report ui_stall_ms, the longest time the UI thread went without serving its events
//    (at most 100 ms), and run on Qt's offscreen platform;
//  - BM_DialogStepsFromOpen: the dialog's steps from its construction on (opened up to its
//    device list and first picture, 全部 over two hours, a week and all dates, a zoom, a pan, a
//    resize to 1920 x 1080 and back), with a window of the program on screen before, as the
//    main frame is; quiet and beside 8 busy threads of its own. Per step the longest stall and
//    the longest piece of the window's own CPU time between two turns of its event loop: at most
//    50 ms, the stalls at most 100 ms quiet; beside it the page faults the window's thread took
//    in that piece (first touches of new memory);
//  - BM_DialogCycles: 50 cycles of the dialog opened, queried over two hours of every channel,
//    zoomed, panned in three moves, exported to .xls (the sheet's 65,536 rows) and closed;
//    rss_growth_mb, what the program's resident size grew by from the end of the first cycle to
//    the end of the last, is at most 10 MB; beside it where the resident size
//    is: malloc's blocks in use and the free ones it holds, and SQLite's memory.
// Measured on 8 cores (2.1 GHz), the log in the page cache, in that order: 0.23 ms; 138 ms and
// 11.5 MB; 17.7 s and 16 MB; 0.9 s; 10.7 ms; 0.2 s; 4.9 ms. With other work on the machine (load
// 7 to 10): the first query of a new dialog 0.22 to 0.24 s with stalls of 17 to 29 ms, a resize
// 12 to 22 ms with stalls of 30 to 49 ms. The first query of a new process: 0.24 s with stalls of
// 39 to 41 ms (load 2), 0.31 to 0.37 s with stalls of 64 to 88 ms beside 8 busy threads.
// Longest stalls of the dialog's steps at load 4 to 5 (two hours, first query of a process,
// a week and all dates, resize, zoom): 74, 46, 72, 83 and 34 ms; beside 8 busy threads (load
// 8): 61, 93, 71, 227 and 87 ms, the resize's being its first to 1920 x 1080 (the chart's
// buffers and Qt's window surface first touched: 72 + 36 ms quiet, later resizes 20 ms).
// With the curves drawn on the chart's own thread (the window's thread lays out and draws the
// frame and axes, then shows the finished picture), each step ending once that picture is
// shown: beside 8 busy threads the window's thread was seen to spend its time in page faults
// (a new picture's pixels, the copy of every point into the curves: 864,000 for two hours of
// every channel), each stretched by the load. The query's job now builds the curves' points,
// the chart keeps its pictures' pixels (in huge pages) and its drawing thread waits for the
// next picture instead of being joined and started anew. Side by side with the drawing on the
// window's thread, alternate runs beside 8 busy threads (load 12 to 17, another build at nice
// 19 on the machine), five runs each: two hours 13 to 28 ms (before 40 to 93), first query of a
// process 16 to 36 (96 to 137), a week and all dates 40 to 65 with one run of 155 (55 to 213),
// resize 25 to 96 (95 to 369), zoom 11 to 30 (56 to 150). Quiet (load 0.5): 13, 11, 10, 28
// and 8 ms (before 45, 45, 42, 80 and 30).
// The dialog's steps from its construction on, at load 35 to 50 (other builds on the machine),
// the worst of 3 iterations: the longest piece of the window's own CPU, in ms, quiet (two runs) /
// beside 8 busy threads: open 106, 100 / 75; two hours 10, 25 / 22; a week 16, 12 / 12; all
// dates 12, 17 / 26; zoom 14, 12 / 11; pan 73, 21 / 79; to 1920 x 1080 99, 57 / 64; back 66, 27 /
// 20. The open and the first resize to 1920 x 1080 pass 50 ms; stalls were 66 to 2707 ms on that
// machine. Tried: the frame, axes and grid recorded (QPicture) on the window's thread and drawn
// on the chart's, so a picture of a new size touches no pixel there: the first resize went to
// 35 to 69 ms and the pan to 21 to 32, the open stayed at 79 to 148, and a full redraw up to its
// finished picture took twice as long (bench_controls_ChartRedraw_bench, side by side: 120
// smooth curves 25 -> 54 to 56 ms, the window's own part 3 -> 7.5 ms), so it was left out.
// 50 cycles with an export each: the resident size grew by 1.8 MB (36 MB at the end); with the
// recorded frame 1.0 MB.
// Profiled (perf, the window's thread in each piece over 15 ms): the open built the chart's
// frame several times (refreshes of the dialog's set-up, the resize on show, the first paint)
// and a pan three times, each on new picture pixels whose huge pages the kernel cleared there;
// the rest was Qt's window surface. With one picture per turn of the event loop, side by side
// with the code before, quiet, load 30 to 38, the worst piece of 3 iterations in ms (page faults
// in it): open 105 (1,629) -> 59, 58 (1,596); pan 36 -> 11, 14; to 1920 x 1080 50 (2,007) ->
// 72, 59 (2,003); back 35 (1,407) -> 31, 24 (1,455); the other steps 4 to 17 either way. What is
// left in the open and the resizes is the window surface of the new size, which the offscreen
// platform allocates afresh at each size: 1,400 to 2,000 new 4 KiB pages, 20 to 35 us each on
// this virtual machine at that load (11 us at load 14, measured alone). With malloc's blocks in
// huge pages (GLIBC_TUNABLES=glibc.malloc.hugetlb=1, the code before) the resizes took 19 and
// 6 ms.
// The bench now starts itself anew with that tunable as the program does (RestartWithHugePages;
// GLIBC_TUNABLES=glibc.malloc.hugetlb=0 runs it in 4 KiB pages). One after the other, load 24 to
// 44, 4 KiB -> huge pages, in ms (page faults): quiet, open 58 (1,595) -> 25 (408), to 1920 x 1080
// 72 (2,003) -> 33 (8); beside 8 busy threads, open 51 (1,597) -> 37 (61), to 1920 x 1080 54
// (2,003) -> 29 (8); quiet at load 21 to 29, open 52 (1,596) -> 59 (61), to 1920 x 1080 53
// (2,004) -> 21 (8). Other quiet runs with huge pages: open 22 to 58, to 1920 x 1080 8 to 73;
// perf on the window's thread (5 kHz) put about 28 ms of such a piece in the kernel clearing the
// new huge pages, which this virtual machine's host backs anew.
// The pictures' new pixels then made ready on the chart's drawing thread, and under X11 the
// window surface kept in malloc's heap (QT_XCB_NO_MITSHM): side by side with the code before, at
// load 25 to 60, open 48.9 (917) -> 22.5 (58) offscreen and 100.2 (1,431) -> 62.7 (898) under
// Xvfb, to 1920 x 1080 25.5 (8) -> 24.7 (4) and 177.3 (2,029) -> 30.9 (4); beside 8 busy threads
// offscreen, open 53.0 (907) -> 27.7 (387), to 1920 x 1080 33.3 (8) -> 15.3 (4).
// 20 cycles with a pan and an export each: the resident size ends at 36 to 41 MB, grown by
// 0.1 to 5.5 MB since the first cycle (it ended at 53 to 66 MB while the export held its whole
// stream and malloc kept the freed pages).
//
// The database is generated once (a few minutes, about 6 GB) into the folder named by
// TERVANA_HISTORY_SCALE_DIR (default /tmp/tervana-history-scale) and kept for later runs.
#include "bench/ProcessMemory.h"
#include "bench/dialogs/DialogSteps.h"
#include "bench/dialogs/DialogStepsWorst.h"
#include "bench/dialogs/GeneratedLog.h"
#include "controls/ChartCtrl.h"
#include "dialogs/DlgHistoryChart.h"
#include "dialogs/HistoryQuery.h"
#include "dialogs/HistoryQueryControls.h"
#include "framework/MessageBox.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryIndexes.h"
#include "history/HistoryQueries.h"
#include "model/ChartSettings.h"
#include "platform/ModuleDir.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr int64_t kRows = 100'000'000;
constexpr int64_t kStart = 1700000000;
constexpr int kDevices = kLogDevices;
constexpr int kChannels = kLogChannels;
constexpr unsigned kPlotWidth = 1200;  // the chart's plotting width on a full-HD screen

std::string ScaleDir()
{
    const char* dir = std::getenv("TERVANA_HISTORY_SCALE_DIR");
    return dir && *dir ? dir : "/tmp/tervana-history-scale";
}

// Writes the rows as the logging worker would, one snapshot of every channel a second, then
// adds the indexes; a marker file says the database is complete.
bool GenerateLog(const std::string& dir)
{
    const bool written = WriteGeneratedLog(kStart, kRows, 1);
    if (!written) {
        return false;
    }
    std::ofstream(dir + "/complete") << kRows << "\n";
    return true;
}

// Opens the generated log, generating it on the first run; a log kept from an earlier build
// gets this build's indexes.
bool OpenScaleLog()
{
    if (g_bHistoryDbOpen) {
        return true;
    }
    const std::string dir = ScaleDir();
    std::filesystem::create_directories(dir);
    SetModuleDirOverride(dir);
    ResetDatabasePathForTests();
    const bool complete = std::filesystem::exists(dir + "/complete");
    if (!complete) {
        std::filesystem::remove(dir + "/db/db_qm6.db3");
    }
    if (!OpenHistoryDb()) {
        return false;
    }
    if (!complete && !GenerateLog(dir)) {
        return false;
    }
    CreateHistoryIndexes();
    return true;
}

// Starts a benchmark's own peak: the kernel's high-water mark of the resident size is reset.
void ResetPeakRss()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double PeakRssMb()
{
    return StatusMb("VmHWM:");
}

// Runs `body` once per iteration on the open log and reports the peak.
template <class Body>
void RunOnLog(benchmark::State& state, Body body)
{
    if (!OpenScaleLog()) {
        state.SkipWithError("the log could not be opened or generated");
        return;
    }
    ResetPeakRss();
    for (auto _ : state) {
        if (!body()) {
            state.SkipWithError("the query failed");
            return;
        }
    }
    state.counters["peak_rss_mb"] = PeakRssMb();
}

void BM_DeviceList(benchmark::State& state)
{
    RunOnLog(state, [] {
        std::vector<int> devices;
        return ListHistoryDevices(devices) && devices.size() == kDevices;
    });
}
BENCHMARK(BM_DeviceList)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeviceListDistinct(benchmark::State& state)
{
    RunOnLog(state, [] {
        std::vector<int> devices;
        return WithHistoryDb([&](CSqliteDb& db) {
            CSqliteStatement rows = db.Prepare("SELECT DISTINCT deviceid FROM history ORDER BY deviceid ASC;");
            while (rows.Step()) {
                devices.push_back(static_cast<int>(rows.ColumnInt64(0)));
            }
            return devices.size() == kDevices;
        });
    });
}
BENCHMARK(BM_DeviceListDistinct)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
constexpr int64_t kLoggedSeconds = kRows / (kDevices * kChannels);
// A time in the middle of the log, on a whole hour.
constexpr int64_t kMiddle = kStart + kLoggedSeconds / 2 / kHour * kHour;

HistoryQueryRequest AllDatesRequest(int deviceIndex, const char* device, int channel)
{
    HistoryQueryRequest request;
    request.haveDeviceIds = true;
    request.deviceIndex = deviceIndex;
    request.deviceText = device;
    request.channelIndex = channel;
    request.channelText = std::to_string(channel);
    request.columns = kPlotWidth;
    return request;
}

void BM_QueryOneChannelAllDates(benchmark::State& state)
{
    RunOnLog(state, [] {
        const HistoryQueryOutcome outcome = RunHistoryQuery(AllDatesRequest(1, "7", 3));
        return outcome.succeeded && outcome.series.size() == 1 && outcome.series[0]->rows == kRows / 120;
    });
}
BENCHMARK(BM_QueryOneChannelAllDates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_QueryAllAllDates(benchmark::State& state)
{
    RunOnLog(state, [] {
        const HistoryQueryOutcome outcome = RunHistoryQuery(AllDatesRequest(0, "", 0));
        return outcome.succeeded && outcome.series.size() == kDevices * kChannels &&
               CountHistoryRows(outcome.series) == kRows;
    });
}
BENCHMARK(BM_QueryAllAllDates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_QueryOneDeviceAllDates(benchmark::State& state)
{
    RunOnLog(state, [] {
        const HistoryQueryOutcome outcome = RunHistoryQuery(AllDatesRequest(1, "7", 0));
        return outcome.succeeded && outcome.series.size() == kChannels &&
               CountHistoryRows(outcome.series) == static_cast<size_t>(kChannels * (kRows / (kDevices * kChannels)));
    });
}
BENCHMARK(BM_QueryOneDeviceAllDates)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

HistoryQueryRequest RangeRequest(int deviceIndex, const char* device, int channel, int64_t start, int64_t end)
{
    HistoryQueryRequest request = AllDatesRequest(deviceIndex, device, channel);
    request.range = true;
    request.start = start;
    request.end = end;
    return request;
}

void BM_QueryOneChannelOneDay(benchmark::State& state)
{
    RunOnLog(state, [] {
        const HistoryQueryOutcome outcome = RunHistoryQuery(RangeRequest(1, "7", 3, kMiddle, kMiddle + kDay - 1));
        return outcome.succeeded && outcome.series.size() == 1 && outcome.series[0]->rows == kDay;
    });
}
BENCHMARK(BM_QueryOneChannelOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueryAllChannelsTwoHours(benchmark::State& state)
{
    RunOnLog(state, [] {
        const HistoryQueryOutcome outcome =
            RunHistoryQuery(RangeRequest(0, "", 0, kMiddle, kMiddle + 2 * kHour - 1));
        return outcome.succeeded && outcome.series.size() == kDevices * kChannels &&
               CountHistoryRows(outcome.series) == static_cast<size_t>(2 * kHour * kDevices * kChannels);
    });
}
BENCHMARK(BM_QueryAllChannelsTwoHours)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dialog's finer drawing after a zoom: the window and as much again on either side, two
// hours each way of the middle, at three times the plot's width.
void BM_ZoomOneChannel(benchmark::State& state)
{
    RunOnLog(state, [] {
        HistoryDetailRequest request;
        request.channels = {{7, 3}};
        request.range = {kMiddle - 2 * kHour, kMiddle + 2 * kHour - 1};
        request.columns = 3 * kPlotWidth;
        const HistoryDetailOutcome outcome = RunHistoryDetailQuery(request, nullptr);
        return outcome.succeeded && outcome.series.size() == 1 && outcome.series[0]->rows == 4 * kHour;
    });
}
BENCHMARK(BM_ZoomOneChannel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The dialog on the log, showing every channel over two hours in the middle.
std::unique_ptr<CDlgHistoryChart> OpenDialogOnTwoHours()
{
    auto dialog = std::make_unique<CDlgHistoryChart>();
    dialog->resize(1600, 900);
    dialog->show();
    RunUiStep([] {}, [&] { return dialog->DeviceCombo()->count() > 1; });
    dialog->DeviceCombo()->setCurrentIndex(0);
    dialog->RangeRadio()->click();
    SetPickerSeconds(dialog->StartPicker(), kMiddle);
    SetPickerSeconds(dialog->EndPicker(), kMiddle + 2 * kHour - 1);
    return dialog;
}

void ReportStalls(benchmark::State& state, double longest)
{
    state.counters["ui_stall_ms"] = longest;
    state.counters["peak_rss_mb"] = PeakRssMb();
}

// Times one UI step per iteration (`step`, a new UiStep; `failure` says why a step that did not
// end is a failure) and reports the longest stall of them all.
template <class Step>
void TimeUiSteps(benchmark::State& state, const char* failure, Step step)
{
    ResetPeakRss();
    double longest = 0;
    for (auto _ : state) {
        const UiStep done = step();
        if (!done.done) {
            state.SkipWithError(failure);
            return;
        }
        state.SetIterationTime(done.seconds);
        longest = std::max(longest, done.longestStallMs);
    }
    ReportStalls(state, longest);
}

bool OpenScaleLogFor(benchmark::State& state)
{
    if (!OpenScaleLog()) {
        state.SkipWithError("the log could not be opened or generated");
        return false;
    }
    return true;
}

void BM_DialogAllChannelsTwoHours(benchmark::State& state)
{
    if (!OpenScaleLogFor(state)) {
        return;
    }
    auto dialog = OpenDialogOnTwoHours();
    TimeUiSteps(state, "the query did not end in a drawing", [&] { return Query(*dialog); });
    if (std::count(dialog->Curves().begin(), dialog->Curves().end(), nullptr) != 0) {
        state.SkipWithError("the query did not draw every channel");
    }
}
BENCHMARK(BM_DialogAllChannelsTwoHours)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// Given as the only argument, the program times the first query of its first dialog, as a
// user's first query after the program starts, and prints "<seconds> <longest stall in ms>".
constexpr char kFirstDialogQueryArgument[] = "--first-dialog-query";

int PrintFirstDialogQuery()
{
    if (!OpenScaleLog()) {
        return 1;
    }
    auto dialog = OpenDialogOnTwoHours();
    const UiStep step = Query(*dialog);
    if (!step.done) {
        return 1;
    }
    std::printf("\n%.6f %.3f\n", step.seconds, step.longestStallMs);
    return 0;
}

// The same step in a new process of this program, read back from what it prints last.
UiStep FirstDialogQueryOfANewProcess()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), {kFirstDialogQueryArgument});
    UiStep step;
    if (!child.waitForFinished(120'000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        return step;
    }
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    std::istringstream figures(lines.last().toStdString());
    step.done = static_cast<bool>(figures >> step.seconds >> step.longestStallMs);
    return step;
}

// The first query of the first dialog of a process: every iteration starts the program anew,
// caches and buffers of the process cold (the log stays in the page cache).
void BM_DialogFirstQuery(benchmark::State& state)
{
    if (!OpenScaleLogFor(state)) {
        return;
    }
    TimeUiSteps(state, "the first query of a new process did not end in a drawing", FirstDialogQueryOfANewProcess);
}
BENCHMARK(BM_DialogFirstQuery)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// 全部 over a week and over all dates: every channel of the log in one result, drawn.
void BM_DialogAllChannelsLongRanges(benchmark::State& state)
{
    if (!OpenScaleLogFor(state)) {
        return;
    }
    auto dialog = OpenDialogOnTwoHours();
    bool allDates = true;
    TimeUiSteps(state, "the query did not end in a drawing", [&] {
        allDates = !allDates;
        (allDates ? dialog->AllDatesRadio() : dialog->RangeRadio())->click();
        SetPickerSeconds(dialog->StartPicker(), kStart);
        SetPickerSeconds(dialog->EndPicker(), kStart + 7 * 24 * kHour - 1);
        return Query(*dialog);
    });
}
BENCHMARK(BM_DialogAllChannelsLongRanges)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

// A resize of the dialog showing every channel over two hours: from 1920 x 1080 to its own size
// and back, each a redraw of the 120 curves on a new surface.
void BM_DialogResize(benchmark::State& state)
{
    if (!OpenScaleLogFor(state)) {
        return;
    }
    auto dialog = OpenDialogOnTwoHours();
    Query(*dialog);
    const QSize own = CDlgHistoryChart().size();
    bool small = false;
    TimeUiSteps(state, "the resize did not end", [&] {
        small = !small;
        return RunUiStep([&] { dialog->resize(small ? own : QSize(1920, 1080)); },
                         [&] { return !dialog->Chart()->IsDrawing(); });
    });
}
BENCHMARK(BM_DialogResize)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_DialogZoomAllChannels(benchmark::State& state)
{
    if (!OpenScaleLogFor(state)) {
        return;
    }
    auto dialog = OpenDialogOnTwoHours();
    Query(*dialog);
    TimeUiSteps(state, "the zoom did not end in a drawing", [&] {
        const UiStep step = Zoom(*dialog, 4, 6);
        Zoom(*dialog, 6, 4);
        return step;
    });
}
BENCHMARK(BM_DialogZoomAllChannels)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// A window of the program on screen before the dialog opens, as the main frame is: the
// platform's fonts and styles are loaded by then.
void ShowStandInFrame()
{
    static QWidget* frame = [] {
        auto* window = new QWidget;
        auto* layout = new QVBoxLayout(window);
        layout->addWidget(new QLabel("历史温度", window));
        layout->addWidget(new QComboBox(window));
        layout->addWidget(new QPushButton("查询", window));
        window->resize(1024, 640);
        window->show();
        RunUiStep([] {}, [] { return true; });
        return window;
    }();
    (void)frame;
}

// The history dialog's steps from its construction on, each on what the one before left:
// the open up to its device list and first picture, 全部 over two hours, a week and all dates,
// a zoom, a pan, a resize to 1920 x 1080 and back.
constexpr const char* kDialogSteps[] = {"open", "2h", "week", "all_dates", "zoom", "pan", "to_1920", "back"};
constexpr size_t kDialogStepCount = std::size(kDialogSteps);

std::vector<UiStep> RunDialogSteps()
{
    std::vector<UiStep> steps;
    std::unique_ptr<CDlgHistoryChart> dialog;
    const auto step = [&steps](const UiStep& done) {
        steps.push_back(done);
        return done.done;
    };
    const auto query = [&](bool allDates, int64_t start, int64_t end) {
        (allDates ? dialog->AllDatesRadio() : dialog->RangeRadio())->click();
        SetPickerSeconds(dialog->StartPicker(), start);
        SetPickerSeconds(dialog->EndPicker(), end);
        return step(Query(*dialog));
    };
    const auto resize = [&](QSize size) {
        return step(RunUiStep([&] { dialog->resize(size); }, [&] { return !dialog->Chart()->IsDrawing(); }));
    };
    const QSize own(1600, 900);
    const bool opened = step(RunUiStep(
        [&] {
            dialog = std::make_unique<CDlgHistoryChart>();
            dialog->resize(own);
            dialog->show();
        },
        [&] {
            return dialog && dialog->DeviceCombo()->count() > 1 && !dialog->Chart()->Surface().isNull() &&
                   !dialog->Chart()->IsDrawing();
        }));
    if (!opened) {
        return steps;
    }
    dialog->DeviceCombo()->setCurrentIndex(0);
    (void)(query(false, kMiddle, kMiddle + 2 * kHour - 1) && query(false, kStart, kStart + 7 * kDay - 1) &&
           query(true, kStart, kStart) && step(Zoom(*dialog, 4, 6)) && step(Pan(*dialog)) &&
           resize(QSize(1920, 1080)) && resize(own));
    return steps;
}

// Per step: the longest stall and the window's own CPU time in its longest piece, the worst of
// the iterations; beside as many busy threads as the argument says. (The step's CPU time in all
// would count the millisecond ticks that time it.)
void BM_DialogStepsFromOpen(benchmark::State& state)
{
    if (!OpenScaleLogFor(state)) {
        return;
    }
    ShowStandInFrame();
    const BusyThreads busy(static_cast<int>(state.range(0)));
    WorstSteps worst({std::begin(kDialogSteps), std::end(kDialogSteps)});
    for (auto _ : state) {
        const std::vector<UiStep> steps = RunDialogSteps();
        if (steps.size() != kDialogStepCount || !steps.back().done) {
            const std::string failed = std::string("the dialog's step did not end: ") + kDialogSteps[steps.size() - 1];
            state.SkipWithError(failed.c_str());
            return;
        }
        state.SetIterationTime(worst.Add(steps));
    }
    worst.Print("beside " + std::to_string(state.range(0)) + " busy threads");
    state.counters["ui_stall_ms"] = worst.LongestStallMs();
    state.counters["ui_cpu_piece_ms"] = worst.LongestCpuMs();
}
BENCHMARK(BM_DialogStepsFromOpen)
    ->ArgName("busy_threads")
    ->Arg(0)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

void BM_DialogCycles(benchmark::State& state)
{
    if (!OpenScaleLogFor(state)) {
        return;
    }
    constexpr int kCycles = 50;
    const std::string exportPath = ScaleDir() + "/cycle-export.xls";
    SetSaveFileChooser([&exportPath](QWidget*, const QString&) { return QString::fromStdString(exportPath); });
    SetMessageBoxHandler([](const MessageBoxRequest&) { return IDOK; });
    double afterFirst = 0;
    for (auto _ : state) {
        for (int cycle = 0; cycle <= kCycles; ++cycle) {
            auto dialog = OpenDialogOnTwoHours();
            Query(*dialog);
            Zoom(*dialog, 4, 6);
            Pan(*dialog);
            ExportXls(*dialog);
            dialog->close();
            dialog.reset();
            QCoreApplication::processEvents();
            if (cycle == 0) {
                afterFirst = RssMb();
            }
        }
    }
    SetSaveFileChooser({});
    SetMessageBoxHandler({});
    std::error_code error;
    state.counters["export_mb"] = static_cast<double>(std::filesystem::file_size(exportPath, error)) / 1048576.0;
    std::filesystem::remove(exportPath, error);
    state.counters["rss_growth_mb"] = RssMb() - afterFirst;
    // Where the resident memory is: what malloc holds in use and free, and SQLite's own.
    const struct mallinfo2 heap = mallinfo2();
    state.counters["rss_mb"] = RssMb();
    state.counters["malloc_in_use_mb"] = heap.uordblks / 1048576.0;
    state.counters["malloc_free_held_mb"] = heap.fordblks / 1048576.0;
    state.counters["malloc_mapped_mb"] = heap.hblkhd / 1048576.0;
    state.counters["sqlite_mb"] = sqlite3_memory_used() / 1048576.0;
}
BENCHMARK(BM_DialogCycles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace

int main(int argc, char** argv)
{
    StartAsTheProgram(argv);
    // On main's stack, so the application ends before the globals Qt tears down at exit.
    QApplication app(argc, argv);
    SetUpAsTheProgram();
    if (argc == 2 && std::string_view(argv[1]) == kFirstDialogQueryArgument) {
        return PrintFirstDialogQuery();
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
