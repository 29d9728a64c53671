// The program's windows opened, each timed from its construction up to its first paint and the
// data it reads at the start: the main frame shown at 1920 x 1080 with its pages (and painted
// whole once more, the largest of its steady updates), the history
// dialog up to its device list and first picture, the alarm dialog up to its device list, a
// device's parameter list filled and shown, an editor opened on a value of it, and a message
// box up to its first paint. On a log of a day of 15 devices x 8 channels, one reading a minute.
// Per window the longest stall and the longest piece of the window's own CPU time between two
// turns of its event loop (at most 50 ms; the stalls at most 100 ms on a quiet machine), with
// the page faults it took in that piece, the worst of the iterations; beside as many busy
// threads as the first argument says, with Qt's cache of drawn controls bounded as the program
// bounds it (second argument 1) or at Qt's own size (0).
// Runs on Qt's offscreen platform unless QT_QPA_PLATFORM names another (xvfb-run for X11).
#include "bench/dialogs/DialogSteps.h"
#include "bench/dialogs/DialogStepsWorst.h"
#include "bench/dialogs/GeneratedLog.h"
#include "controls/ChartCtrl.h"
#include "controls/ComboListCtrl.h"
#include "controls/ComboListCtrlPlaceEdit.h"
#include "dialogs/DlgHistoryAlarm.h"
#include "dialogs/DlgHistoryChart.h"
#include "dialogs/DlgParam.h"
#include "dialogs/FreedMemory.h"
#include "framework/MessageBox.h"
#include "history/HistoryDb.h"
#include "history/HistoryInserts.h"
#include "model/ChartSettings.h"
#include "model/Device.h"
#include "model/ParamItem.h"
#include "platform/ModuleDir.h"
#include "shell/ChartView.h"
#include "shell/MainFrame.h"
#include "TempDir.h"

#include <QApplication>
#include <QMessageBox>
#include <QWindow>
#include <QMouseEvent>
#include <QPixmapCache>
#include <QStyleFactory>
#include <QTimer>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int64_t kLogStart = 1700000000;
constexpr int kQtPixmapCacheKb = 10240;  // Qt's own bound

// An alarm an hour for each device.
std::vector<AlarmEntry> Alarms()
{
    std::vector<AlarmEntry> alarms;
    for (int64_t hour = 0; hour < 24; ++hour) {
        for (uint32_t device = 1; device <= kLogDevices; ++device) {
            AlarmEntry& alarm = alarms.emplace_back();
            alarm.type = 1;
            alarm.sample.stime = kLogStart + hour * 3600;
            alarm.sample.station = device;
            alarm.sample.deviceId = device;
            alarm.sample.channelId = 1;
            alarm.sample.pv = 85;
            alarm.sample.decimals = 1;
        }
    }
    return alarms;
}

// The log the dialogs read, in a folder of its own for the run.
bool OpenLog(const TempDir& folder)
{
    if (g_bHistoryDbOpen) {
        return true;
    }
    SetModuleDirOverride(folder.Path());
    ResetDatabasePathForTests();
    return OpenHistoryDb() && WriteGeneratedLog(kLogStart, 1440 * kLogDevices * kLogChannels, 60) &&
           WriteRowsStraight({}, Alarms());
}

// A device of 8 channels whose parameter table lists 40 word parameters, each read.
std::shared_ptr<CDevice> DeviceWithParameters()
{
    auto device = std::make_shared<CDevice>();
    device->m_nDeviceId = 1;
    device->SetChannelCount(8);
    device->SetShowName("QM6-1");
    device->m_bOnline = true;
    for (int index = 0; index < 40; ++index) {
        ParamItem& item = device->m_channels[0].m_wordItems[index];
        item.used = true;
        item.kind = kParamKindWord;
        item.addr = static_cast<uint16_t>(index);
        item.nameCh = "参数" + std::to_string(index);
        item.minValue = -1999;
        item.maxValue = 9999;
        item.permission = kParamUserWritable;
        item.value = static_cast<int16_t>(index * 10);
    }
    device->NoteValuesRead(8);
    return device;
}

UiStep OpenMainFrame(std::unique_ptr<CMainFrame>& frame)
{
    return RunUiStep(
        [&] {
            frame = std::make_unique<CMainFrame>();
            auto* view = new CChartView(frame.get());
            frame->SetChartView(view);
            view->CreateTabs();
            view->CreatePages();
            frame->resize(1920, 1080);
            frame->show();
        },
        [&] { return frame && frame->windowHandle() && frame->windowHandle()->isExposed(); });
}

// The whole main frame painted again and put on screen, as a steady update at its largest.
UiStep RepaintMainFrame(CMainFrame& frame)
{
    return RunUiStep([&] { frame.repaint(); }, [] { return true; });
}

UiStep OpenHistoryDialog()
{
    std::unique_ptr<CDlgHistoryChart> dialog;
    return RunUiStep(
        [&] {
            dialog = std::make_unique<CDlgHistoryChart>();
            dialog->resize(1600, 900);
            dialog->show();
        },
        [&] {
            return dialog && dialog->DeviceCombo()->count() > 1 && !dialog->Chart()->Surface().isNull() &&
                   !dialog->Chart()->IsDrawing();
        });
}

UiStep OpenAlarmDialog()
{
    std::unique_ptr<CDlgHistoryAlarm> dialog;
    return RunUiStep(
        [&] {
            dialog = std::make_unique<CDlgHistoryAlarm>();
            dialog->show();
        },
        [&] { return dialog && dialog->DeviceCombo()->count() > 1; });
}

// The parameter list in a window, as the main frame's page holds it.
struct ParamWindow {
    QWidget window;
    CDlgParam* list = new CDlgParam;
};

UiStep OpenParamList(std::unique_ptr<ParamWindow>& shown, const std::shared_ptr<CDevice>& device)
{
    return RunUiStep(
        [&] {
            shown = std::make_unique<ParamWindow>();
            (new QVBoxLayout(&shown->window))->addWidget(shown->list);
            shown->list->SetDevice(device);
            shown->list->SetChannel(ChannelRef{device, 0});
            shown->list->FillParamList();
            shown->window.resize(900, 700);
            shown->window.show();
        },
        [&] { return shown->window.windowHandle() && shown->window.windowHandle()->isExposed(); });
}

// A click on the value of the list's third row.
UiStep OpenParamEditor(const ParamWindow& shown)
{
    CComboListCtrl* rows = shown.list->List();
    return RunUiStep(
        [&] {
            const QPoint at(rows->columnViewportPosition(3) + 10, rows->rowViewportPosition(2) + 10);
            QWidget* window = rows->window();
            const QPointF inWindow = rows->viewport()->mapTo(window, at);
            for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                QMouseEvent event(type, inWindow, inWindow, rows->viewport()->mapToGlobal(at), Qt::LeftButton,
                                  type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
                QApplication::sendEvent(window->windowHandle(), &event);
            }
        },
        [&] { return rows->InPlaceEditor() && rows->InPlaceEditor()->isVisible(); });
}

// A box of the program up to its first paint; it is closed once shown.
UiStep OpenMessageBox()
{
    QMessageBox* box = nullptr;
    const UiStep step = RunUiStep(
        [&] {
            box = new QMessageBox(QMessageBox::Information, QStringLiteral("提示"), QStringLiteral("查询完毕！"),
                                  QMessageBox::Ok);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->show();
        },
        [&] { return box && box->windowHandle() && box->windowHandle()->isExposed(); });
    box->close();
    return step;
}

constexpr const char* kWindows[] = {"main_frame", "main_repaint", "history", "alarm", "param_list", "param_editor", "message_box"};
constexpr size_t kWindowCount = std::size(kWindows);

std::vector<UiStep> OpenEveryWindow(const std::shared_ptr<CDevice>& device)
{
    std::unique_ptr<CMainFrame> frame;
    std::vector<UiStep> steps{OpenMainFrame(frame)};
    steps.push_back(RepaintMainFrame(*frame));
    frame.reset();
    steps.push_back(OpenHistoryDialog());
    steps.push_back(OpenAlarmDialog());
    std::unique_ptr<ParamWindow> params;
    steps.push_back(OpenParamList(params, device));
    steps.push_back(OpenParamEditor(*params));
    params.reset();
    steps.push_back(OpenMessageBox());
    QCoreApplication::processEvents();
    return steps;
}

void BM_WindowsFromOpen(benchmark::State& state)
{
    static const TempDir folder;
    if (!OpenLog(folder)) {
        state.SkipWithError("the log could not be written");
        return;
    }
    QPixmapCache::setCacheLimit(state.range(1) ? kStylePixmapCacheKb : kQtPixmapCacheKb);
    SetMessageBoxHandler([](const MessageBoxRequest&) { return IDOK; });
    const std::shared_ptr<CDevice> device = DeviceWithParameters();
    const BusyThreads busy(static_cast<int>(state.range(0)));
    WorstSteps worst({std::begin(kWindows), std::end(kWindows)});
    for (auto _ : state) {
        const std::vector<UiStep> steps = OpenEveryWindow(device);
        const auto failed = std::find_if(steps.begin(), steps.end(), [](const UiStep& step) { return !step.done; });
        if (failed != steps.end()) {
            state.SkipWithError((std::string("the window did not open: ") + kWindows[failed - steps.begin()]).c_str());
            return;
        }
        state.SetIterationTime(worst.Add(steps));
    }
    SetMessageBoxHandler({});
    worst.Print("beside " + std::to_string(state.range(0)) + " busy threads, pixmap cache " +
                std::to_string(QPixmapCache::cacheLimit()) + " KB");
    state.counters["ui_stall_ms"] = worst.LongestStallMs();
    state.counters["ui_cpu_piece_ms"] = worst.LongestCpuMs();
}
BENCHMARK(BM_WindowsFromOpen)
    ->ArgNames({"busy_threads", "pixmap_bound"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({8, 1})
    ->Args({8, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    StartAsTheProgram(argv);
    QApplication app(argc, argv);
    SetUpAsTheProgram();
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
