// The whole program monitoring the simulated bus while its window is busy (a long paint, a
// dialog's work): the bus and the history go on, every device is logged in every second.
#include "RunningProgram.h"

#include "comm/SerialCommandPool.h"
#include "shell/ChartView.h"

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
