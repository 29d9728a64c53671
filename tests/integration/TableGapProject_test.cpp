// A main unit whose table has an empty entry: the scan builds devices 1 and 3, and the
// program monitors them, saves, opens the project again and monitors on, every history row
// under the number the scan gave its instrument.
#include "ProgramFolder.h"
#include "SimBus.h"
#include "TempDir.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgScroll.h"
#include "framework/Locale.h"
#include "history/HistoryDbAccess.h"
#include "model/Project.h"
#include "platform/ModuleDir.h"
#include "shell/App.h"
#include "shell/ChartView.h"
#include "shell/MainFrame.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

constexpr int kSimCom = 13;

// deviceid -> rows logged after `afterId`.
std::map<int64_t, int64_t> RowsPerDevice(int64_t afterId)
{
    std::map<int64_t, int64_t> rows;
    WithHistoryDb([&](CSqliteDb& db) {
        CSqliteStatement query = db.Prepare("SELECT deviceid, COUNT(*) FROM history WHERE id > " +
                                            std::to_string(afterId) + " GROUP BY deviceid;");
        while (query.Step()) {
            rows[query.ColumnInt64(0)] = query.ColumnInt64(1);
        }
        return true;
    });
    return rows;
}

// Monitors until both devices logged rows after `afterId`, then stops; the rows by device.
std::map<int64_t, int64_t> MonitorAWhile(CMainFrame* frame, const std::vector<QString>& boxes, int64_t afterId)
{
    frame->OnStartMonitor();
    const bool logged = WaitFor([&] {
        const auto rows = RowsPerDevice(afterId);
        return !boxes.empty() || (rows.size() >= 2 && rows.begin()->second >= 12 && rows.rbegin()->second >= 12);
    });
    frame->OnStopMonitor();
    EXPECT_TRUE(logged);
    return RowsPerDevice(afterId);
}

}  // namespace

TEST(TableGapProject, MonitorsAndLogsUnderTheScansNumbersBeforeAndAfterReopening)
{
    TempDir folder;
    ShipFiles(folder);
    SimBus bus({"--devices", "3", "--channels", "8,0,4", "--frozen"}, kSimCom);

    ProgramApplication application;
    std::vector<QString>& boxes = application.boxes;
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("TervanaQM6")}));
    CMainFrame* frame = theApp.MainFrame();

    frame->ScanDevices();
    ASSERT_TRUE(WaitFor([] { return g_AllLedTiles.size() == 12; }));
    const std::set<std::string> titles = TileTitles();
    EXPECT_EQ(titles.count("D3-CH4"), 1u);
    EXPECT_EQ(titles.count("D2-CH1"), 0u);

    // No device is online yet: the start says so and starts nothing.
    frame->OnStartMonitor();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], QStringLiteral("当前设备未联机，请先联机！"));
    EXPECT_FALSE(GetSerialCommandPool().IsWatchEnabled());
    boxes.clear();

    ASSERT_TRUE(ConnectAllDevices(*frame));
    const auto scannedRows = MonitorAWhile(frame, boxes, 0);
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    // 8 channels of device 1 and 4 of device 3 per snapshot.
    EXPECT_EQ(scannedRows.size(), 2u);
    EXPECT_EQ(scannedRows.count(2), 0u);
    EXPECT_EQ(scannedRows.count(3), 1u);
    const int64_t lastScannedRow = HistoryScalar("SELECT COALESCE(MAX(id), 0) FROM history;");

    g_Project.m_strPath = folder.File("gap.tvn");
    frame->OnSaveProject();
    frame->OnCloseProject();
    ASSERT_EQ(g_Project.DeviceCount(), 0u);
    ASSERT_TRUE(frame->OpenProject(folder.File("gap.tvn")));
    ASSERT_TRUE(WaitFor([] { return g_AllLedTiles.size() == 12; }));
    EXPECT_EQ(TileTitles(), titles);

    ASSERT_TRUE(ConnectAllDevices(*frame));
    const auto reopenedRows = MonitorAWhile(frame, boxes, lastScannedRow);
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();
    EXPECT_EQ(reopenedRows.size(), 2u);
    EXPECT_EQ(reopenedRows.count(1), 1u);
    EXPECT_EQ(reopenedRows.count(3), 1u);

    frame->close();
    theApp.ExitInstance();
    SetModuleDirOverride("");
}
