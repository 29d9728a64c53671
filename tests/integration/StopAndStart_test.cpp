// 停止 and 开始 at once while another program holds the file of recent rows: the stop, which
// moves the rows in and waits for that file, runs off the window's thread; the start follows it,
// and every second logged is there once.
#include "FileLockHolder.h"
#include "RunningProgram.h"

#include "history/HistoryDbAccess.h"
#include "history/SQLTaskPool.h"
#include "shell/ChartView.h"
#include "shell/HistoryLogging.h"
#include "shell/MainFrame.h"

#include <QTimer>

#include <ctime>

namespace {

// Rows of every device for seconds after `from`, and rows that share a second, device and channel.
struct Logged {
    int64_t devicesAfter = 0;
    int64_t doubled = 0;
};

Logged LoggedRows(int64_t from)
{
    Logged logged;
    WithHistoryDb([&](CSqliteDb& db) {
        logged.devicesAfter = db.ExecScalar("SELECT COUNT(DISTINCT deviceid) FROM history WHERE stime > " +
                                            std::to_string(from) + ";");
        logged.doubled = db.ExecScalar(
            "SELECT COUNT(*) - (SELECT COUNT(*) FROM (SELECT DISTINCT stime, deviceid, channelid FROM history)) "
            "FROM history;");
        return true;
    });
    return logged;
}

using StopAndStart = RunningProgram;

TEST_F(StopAndStart, TheStopRunsOffTheWindowsThreadAndTheStartFollowsIt)
{
    ASSERT_TRUE(Start());
    StartMonitoring();
    ASSERT_TRUE(WaitFor([] { return LoggedRows(std::time(nullptr) - 60).devicesAfter == kDevices; }));

    FileLockHolder holder;
    ASSERT_TRUE(holder.Take(GetSQLTaskPool().Writer().RecentFilePath()));
    frame->OnStopMonitor();
    // The window's events run while the stop waits for the file.
    bool stopRanOn = false;
    QTimer::singleShot(0, frame, [&] { stopRanOn = frame->HistoryLogging().IsRunning(); });
    ASSERT_TRUE(WaitFor([&] { return !frame->HistoryLogging().IsRunning() || stopRanOn; }));
    EXPECT_TRUE(stopRanOn) << "停止 held the window's thread until its rows were in";

    frame->OnStartMonitor();
    holder.Release();
    ASSERT_TRUE(WaitFor([this] { return view->IsWatching(); }));
    const int64_t restarted = std::time(nullptr);
    ASSERT_TRUE(WaitFor([restarted] { return LoggedRows(restarted + 1).devicesAfter == kDevices; }));
    EXPECT_EQ(LoggedRows(0).doubled, 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
}

}  // namespace
