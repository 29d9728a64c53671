// The whole program on the bus that TERVANA_COM_MAP names, monitoring every device it finds:
//     bench_shell_MonitorRun SECONDS
// scans the bus, checks every device online, starts monitoring, prints "monitoring" once
// monitoring runs, goes on for SECONDS in the event loop and closes as the Exit command does.
// A failure prints its reason and ends with 1.
#include "comm/SerialCommandPool.h"
#include "framework/Locale.h"
#include "framework/MessageBox.h"
#include "model/Project.h"
#include "shell/App.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

constexpr int kConnectAllCommand = 32784;
constexpr int kStepTimeoutMs = 120000;

// Runs the event loop until `done` holds; false after `timeoutMs`.
bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    return done();
}

bool AllOnline()
{
    const auto devices = g_Project.Devices();
    for (const auto& device : devices) {
        if (!device->m_bOnline) {
            return false;
        }
    }
    return !devices.empty();
}

int Fail(const char* step)
{
    std::printf("failed: %s\n", step);
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    QApplication application(argc, argv);
    RestoreCNumericAndTime();
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        std::printf("box: %s\n", request.text.toUtf8().constData());
        return IDNO;
    });
    if (!theApp.InitInstance({QStringLiteral("TervanaQM6")})) {
        return Fail("start");
    }
    CMainFrame* frame = theApp.MainFrame();
    frame->ScanDevices();
    if (!RunUntil([] { return g_Project.DeviceCount() > 0 && !GetSerialCommandPool().IsSerialBusy(); }, kStepTimeoutMs)) {
        return Fail("scan");
    }
    frame->GetClassView()->OnTreeCommand(kConnectAllCommand);
    if (!RunUntil(AllOnline, kStepTimeoutMs)) {
        return Fail("online check");
    }
    frame->OnStartMonitor();
    if (!RunUntil([frame] { return frame->GetChartView()->IsWatching(); }, kStepTimeoutMs)) {
        return Fail("monitoring");
    }
    std::printf("monitoring %zu devices\n", g_Project.DeviceCount());
    std::fflush(stdout);
    QTimer::singleShot(seconds * 1000, frame, &QWidget::close);
    const int code = QApplication::exec();
    theApp.ExitInstance();
    return code;
}
