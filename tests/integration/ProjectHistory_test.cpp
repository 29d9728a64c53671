// A project scanned, logged, saved and opened again logs on under the device numbers the scan
// gave: one series per device and channel, no instrument's rows under another's number.
#include "ProgramFolder.h"
#include "SimBus.h"
#include "TempDir.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgScroll.h"
#include "framework/Locale.h"
#include "framework/MessageBox.h"
#include "history/HistoryDbAccess.h"
#include "model/Project.h"
#include "platform/ModuleDir.h"
#include "shell/App.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace {

constexpr int kSimCom = 11;

// (device, channel) -> rows, as logged so far.
std::map<std::pair<int64_t, int64_t>, int64_t> RowsPerChannel(int64_t afterId)
{
    std::map<std::pair<int64_t, int64_t>, int64_t> rows;
    std::string error;
    const bool read = WithHistoryDb(
        [&](CSqliteDb& db) {
            CSqliteStatement query = db.Prepare("SELECT deviceid, channelid, COUNT(*) FROM history WHERE id > " +
                                                std::to_string(afterId) + " GROUP BY deviceid, channelid;");
            while (query.Step()) {
                rows[{query.ColumnInt64(0), query.ColumnInt64(1)}] = query.ColumnInt64(2);
            }
            return true;
        },
        &error);
    EXPECT_TRUE(read) << error;
    return rows;
}

// Connects every device, monitors until each channel has logged a few rows after `afterId`,
// and stops.
void LogAWhile(CMainFrame* frame, int64_t afterId)
{
    ASSERT_TRUE(ConnectAllDevices(*frame));
    frame->OnStartMonitor();
    ASSERT_TRUE(WaitFor([&] {
        const auto rows = RowsPerChannel(afterId);
        return rows.size() >= 5 && std::all_of(rows.begin(), rows.end(), [](const auto& r) { return r.second >= 3; });
    }));
    frame->OnStopMonitor();
}

}  // namespace

TEST(ProjectHistory, AnOpenedProjectLogsUnderTheScansDeviceNumbers)
{
    TempDir folder;
    ShipFiles(folder);
    // Two instruments told apart by their channel counts.
    SimBus bus({"--devices", "2", "--channels", "3,2", "--frozen"}, kSimCom);

    ProgramApplication application;
    std::vector<QString>& boxes = application.boxes;
    ASSERT_TRUE(theApp.InitInstance({QStringLiteral("TervanaQM6")}));
    CMainFrame* frame = theApp.MainFrame();

    frame->ScanDevices();
    ASSERT_TRUE(WaitFor([] { return g_Project.DeviceCount() == 2 && g_AllLedTiles.size() == 5; }));
    LogAWhile(frame, 0);
    const int64_t lastScannedRow = HistoryScalar("SELECT MAX(id) FROM history;");

    g_Project.m_strPath = folder.File("plant.tvn");
    frame->OnSaveProject();
    frame->OnCloseProject();
    ASSERT_EQ(g_Project.DeviceCount(), 0u);
    ASSERT_TRUE(frame->OpenProject(folder.File("plant.tvn")));
    ASSERT_TRUE(WaitFor([] { return g_AllLedTiles.size() == 5; }));
    EXPECT_EQ(TileTitles(), (std::set<std::string>{"D1-CH1", "D1-CH2", "D1-CH3", "D2-CH1", "D2-CH2"}));
    LogAWhile(frame, lastScannedRow);

    // Every snapshot wrote each of the five channels once, before the save and after the open.
    const std::set<std::pair<int64_t, int64_t>> channels{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}};
    for (const int64_t afterId : {int64_t{0}, lastScannedRow}) {
        const auto rows = RowsPerChannel(afterId);
        std::set<std::pair<int64_t, int64_t>> logged;
        for (const auto& [channel, count] : rows) {
            logged.insert(channel);
            EXPECT_EQ(count, rows.begin()->second) << channel.first << "-" << channel.second;
        }
        EXPECT_EQ(logged, channels) << "after row " << afterId;
    }
    EXPECT_TRUE(boxes.empty()) << boxes.front().toStdString();

    frame->close();
    theApp.ExitInstance();
    SetModuleDirOverride("");
}
