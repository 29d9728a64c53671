#include "bench/shell/ProgramSteps.h"

#include "comm/SerialCommandPool.h"
#include "framework/MessageBox.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

#include <cstdio>

void PrintBoxesAnsweringNo()
{
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        std::printf("box: %s\n", request.text.toUtf8().constData());
        std::fflush(stdout);
        return IDNO;
    });
}

// processEvents with a time limit never waits, so the loop waits for events and a timer wakes
// it to look again.
bool RunUntil(const std::function<bool()>& done, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    QTimer wake;
    wake.start(100);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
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

namespace {

// A scan or an online check that a bus error ends (told in a box, as to a user) leaves the
// condition unmet: the step is run again, as a user would, up to kStepTries times.
constexpr int kStepTries = 5;
constexpr int kStepTryMs = kStepTimeoutMs / kStepTries;

bool RunStepUntil(const char* name, const std::function<void()>& step, const std::function<bool()>& done)
{
    for (int attempt = 1; attempt <= kStepTries; ++attempt) {
        step();
        if (RunUntil(done, kStepTryMs)) {
            return true;
        }
        std::printf("%s again (try %d did not come about)\n", name, attempt);
        std::fflush(stdout);
    }
    return false;
}

}  // namespace

const char* ScanAndConnect(CMainFrame& frame)
{
    if (!RunStepUntil("scan", [&frame] { frame.ScanDevices(); },
                      [] { return g_Project.DeviceCount() > 0 && !GetSerialCommandPool().IsSerialBusy(); })) {
        return "scan";
    }
    if (!RunStepUntil("online check", [&frame] { frame.GetClassView()->OnTreeCommand(kConnectAllCommand); },
                      AllOnline)) {
        return "online check";
    }
    return nullptr;
}

const char* StartMonitoring(CMainFrame& frame)
{
    const auto start = [&frame] {
        // A failed start (a bus error) may have taken devices offline: online again first.
        if (!AllOnline()) {
            frame.GetClassView()->OnTreeCommand(kConnectAllCommand);
            RunUntil(AllOnline, kStepTryMs);
        }
        frame.OnStartMonitor();
    };
    return RunStepUntil("monitoring", start, [&frame] { return frame.GetChartView()->IsWatching(); }) ? nullptr
                                                                                                      : "monitoring";
}
