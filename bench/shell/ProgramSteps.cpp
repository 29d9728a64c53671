#include "bench/shell/ProgramSteps.h"

#include "comm/SerialCommandPool.h"
#include "model/Project.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>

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

const char* ScanAndConnect(CMainFrame& frame)
{
    frame.ScanDevices();
    if (!RunUntil([] { return g_Project.DeviceCount() > 0 && !GetSerialCommandPool().IsSerialBusy(); }, kStepTimeoutMs)) {
        return "scan";
    }
    frame.GetClassView()->OnTreeCommand(kConnectAllCommand);
    if (!RunUntil(AllOnline, kStepTimeoutMs)) {
        return "online check";
    }
    return nullptr;
}
