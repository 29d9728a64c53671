// The whole program monitoring the simulated bus while its window is busy (a long paint, a
// dialog's work, timers of its own): the bus and the history go on, every device is logged in
// every second, and the scan, 一键联机 and 开始 succeed.
#include "RunningProgram.h"

#include "comm/SerialCommandPool.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/MainFrame.h"

#include <QTimer>

#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

int64_t WallSecond()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The seconds of [from, to) that hold a row of the device.
int64_t SecondsLogged(int device, int64_t from, int64_t to)
{
    return HistoryScalar("SELECT COUNT(DISTINCT stime) FROM history WHERE deviceid = " + std::to_string(device) +
                         " AND stime >= " + std::to_string(from) + " AND stime < " + std::to_string(to) + ";");
}

}  // namespace

class BusyWindow : public RunningProgram {
protected:
    int BulkRequests()
    {
        const std::string answer = bus.Command("bulk");
        return answer.rfind("ok ", 0) == 0 ? std::stoi(answer.substr(3)) : -1;
    }
};

TEST_F(BusyWindow, EveryDeviceIsLoggedInEverySecondTheWindowIsBusy)
{
    ASSERT_TRUE(Start());
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    const int bulk = BulkRequests();
    ASSERT_TRUE(WaitFor([&] { return BulkRequests() >= bulk + 3; }));

    int64_t busyFrom = 0;
    int64_t busyTo = 0;
    int bulkWhileBusy = 0;
    QTimer::singleShot(0, [&] {
        busyFrom = WallSecond();
        const int before = BulkRequests();
        std::this_thread::sleep_for(3s);
        bulkWhileBusy = BulkRequests() - before;
        busyTo = WallSecond();
    });
    ASSERT_TRUE(WaitFor([&] { return busyTo > 0; }));
    EXPECT_GT(bulkWhileBusy, 5);
    for (int device = 1; device <= kDevices; ++device) {
        EXPECT_TRUE(WaitFor([&] { return SecondsLogged(device, busyFrom + 1, busyTo) == busyTo - busyFrom - 1; }))
            << "device " << device << ": " << SecondsLogged(device, busyFrom + 1, busyTo) << " of "
            << busyTo - busyFrom - 1 << " seconds logged while the window was busy";
    }
    EXPECT_TRUE(GetSerialCommandPool().IsWatchEnabled());
}

// The fullest bus at 38400 baud, paced as the line carries it, with the window's thread kept
// busy as a user's window keeps it: a 23 ms timer that reads the status bar's first pane (the
// live curve, the tiles and the status bar have timers of their own) and a stall of 200 ms
// every second (a long paint).
class BusyWindowThread : public RunningProgram {
protected:
    static constexpr int kFullBus = 15;

    BusyWindowThread()
        : RunningProgram({"--devices", std::to_string(kFullBus), "--channels", "8", "--frozen", "--baud", "38400"},
                         kFullBus)
    {
        QObject::connect(&paneReader, &QTimer::timeout, [this] {
            if (frame != nullptr) {
                paneText = frame->StatusPaneText(0);
            }
        });
        QObject::connect(&stall, &QTimer::timeout, [] { std::this_thread::sleep_for(200ms); });
        paneReader.start(23);
        stall.start(1000);
    }

    int BulkRequests()
    {
        const std::string answer = bus.Command("bulk");
        return answer.rfind("ok ", 0) == 0 ? std::stoi(answer.substr(3)) : -1;
    }

    QTimer paneReader;
    QTimer stall;
    QString paneText;
};

TEST_F(BusyWindowThread, ScanConnectAndStartSucceedWhileTheWindowsThreadIsBusy)
{
    ASSERT_TRUE(Start()) << (boxes.empty() ? "" : boxes.front().toStdString());
    for (int start = 0; start < 3; ++start) {
        if (start > 0) {
            ASSERT_TRUE(ConnectAllDevices(*frame)) << "connect " << start;
        }
        StartMonitoring();
        ASSERT_TRUE(view->IsWatching()) << "start " << start << ": " << (boxes.empty() ? "" : boxes.back().toStdString());
        const int bulk = BulkRequests();
        ASSERT_TRUE(WaitFor([&] { return BulkRequests() >= bulk + 5; }));
        EXPECT_TRUE(GetSerialCommandPool().IsWatchEnabled());
        for (const auto& device : g_Project.Devices()) {
            EXPECT_TRUE(device->m_bOnline) << "start " << start << ": device " << device->m_nDeviceId;
        }
        frame->OnStopMonitor();
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}
