// A close signal that comes while a box of the history store is on screen and rows wait in
// memory: the box ends, the program ends as its Exit command ends it (the close's own box about
// the rows it saved shows nothing) and every second logged is kept. The whole program runs in
// this process (its Run, real boxes on the offscreen platform, a simulated bus), driven step by
// step from a timer as a user would drive it, so the signal is sent only once the box is shown.
// Each case needs a process of its own, as ctest runs them.
#include "FileLockHolder.h"
#include "ProgramFolder.h"
#include "SimBus.h"

#include "comm/SerialCommandPool.h"
#include "history/SQLTaskPool.h"
#include "history/SqliteDb.h"
#include "model/Project.h"
#include "platform/PrivateProfile.h"
#include "shell/App.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDevices = 2;
constexpr int kConnectAllCommand = 32784;
constexpr int kStepTimeoutMs = 60000;
// The program closing beside busy processes: the close spills the rows and stops the workers.
constexpr int kEndTimeoutMs = 20000;

// A step of the run: once `ready` holds, `act` runs and the next step is waited for.
struct Step {
    const char* name;
    std::function<bool()> ready;
    std::function<void()> act;
};

QMessageBox* BoxShown()
{
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box != nullptr && box->isVisible() ? box : nullptr;
}

bool AllOnline()
{
    const auto devices = g_Project.Devices();
    return !devices.empty() &&
           std::all_of(devices.begin(), devices.end(), [](const auto& device) { return device->m_bOnline.load(); });
}

void WriteGarbage(const std::string& path)
{
    std::mt19937 random(7);
    std::string bytes(40000, '\0');
    for (char& byte : bytes) {
        byte = static_cast<char>(random());
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Attaches the file as `schema` when it holds history rows.
bool AttachRows(CSqliteDb& db, const std::string& path, const std::string& schema)
{
    try {
        db.ExecDml("ATTACH '" + path + "' AS " + schema + ";");
    } catch (const std::exception&) {
        return false;
    }
    try {
        db.ExecScalar("SELECT COUNT(*) FROM " + schema + ".history;");
        return true;
    } catch (const std::exception&) {
        db.ExecDml("DETACH " + schema + ";");
        return false;
    }
}

// The seconds from `from` to `to` (both excluded) that have no history row of `device`, in the
// database and in every file of rows beside it (recent, spilled, set aside).
int SecondsWithoutRow(const std::string& database, int device, int64_t from, int64_t to)
{
    CSqliteDb db;
    db.Open(database, SQLITE_OPEN_READONLY);
    std::string rows = "SELECT stime FROM main.history WHERE deviceid = " + std::to_string(device);
    int attached = 0;
    for (const auto& entry : fs::directory_iterator(fs::path(database).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("db_qm6.db3-recent", 0) != 0 || name.find("journal") != std::string::npos) {
            continue;
        }
        const std::string schema = "f" + std::to_string(attached);
        if (!AttachRows(db, entry.path().string(), schema)) {
            continue;  // garbage set aside
        }
        rows += " UNION SELECT stime FROM " + schema + ".history WHERE deviceid = " + std::to_string(device);
        ++attached;
    }
    const int64_t logged = db.ExecScalar("SELECT COUNT(*) FROM (" + rows + ") WHERE stime > " + std::to_string(from) +
                                         " AND stime < " + std::to_string(to) + ";");
    return static_cast<int>(to - from - 1 - logged);
}

class CloseSignalAtStoreBox : public ::testing::TestWithParam<int> {};

TEST_P(CloseSignalAtStoreBox, EndsTheBoxAndTheProgramWithEverySecondKept)
{
    int argc = 1;
    char name[] = "TervanaQM6";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    const SimBus bus({"--devices", std::to_string(kDevices), "--frozen"});
    TempDir folder;
    ShipFiles(folder);
    WritePrivateProfileString("Chart", "ShowSecond", "5", folder.File("setting.ini"));
    const std::string database = folder.File("db/db_qm6.db3");

    FileLockHolder holder;
    int64_t monitoredFrom = 0;
    int64_t signalledAt = 0;
    QElapsedTimer sinceSignal;
    bool boxOutlivedSignal = false;
    CMainFrame* frame = nullptr;
    const std::vector<Step> steps = {
        {"the window shown", [&] { return theApp.MainFrame() && theApp.MainFrame()->isVisible(); },
         [&] {
             frame = theApp.MainFrame();
             frame->ScanDevices();
         }},
        {"the scan", [] { return g_Project.DeviceCount() == kDevices && !GetSerialCommandPool().IsSerialBusy(); },
         [&] { frame->GetClassView()->OnTreeCommand(kConnectAllCommand); }},
        {"the online check", AllOnline, [&] { frame->OnStartMonitor(); }},
        {"monitoring", [&] { return frame->GetChartView()->IsWatching(); },
         [&] { monitoredFrom = std::time(nullptr); }},
        // Rows of a few seconds reach the file; then it is damaged, which the store tells in a box.
        {"rows logged", [&] { return std::time(nullptr) > monitoredFrom + 3; },
         [&] { WriteGarbage(database + "-recent"); }},
        {"the store's box", [] { return BoxShown() && BoxShown()->text().contains(QStringLiteral("近期记录文件")); },
         [&] { ASSERT_TRUE(holder.Take(GetSQLTaskPool().Writer().RecentFilePath())); }},
        {"rows waiting", [] { return GetSQLTaskPool().Writer().Waiting().rows >= 3 * kDevices * 8; },
         [&] {
             ASSERT_TRUE(BoxShown());
             signalledAt = std::time(nullptr);
             sinceSignal.start();
             ::kill(::getpid(), GetParam());
         }},
    };
    size_t next = 0;
    QElapsedTimer stepTime;
    stepTime.start();
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (sinceSignal.isValid()) {
            // Nobody answers the boxes: one still open long after the signal is closed here.
            if (BoxShown() && sinceSignal.elapsed() > kEndTimeoutMs) {
                boxOutlivedSignal = true;
                BoxShown()->close();
            }
        } else if (next < steps.size() && steps[next].ready()) {
            steps[next++].act();
            stepTime.restart();
        } else if (stepTime.elapsed() > kStepTimeoutMs) {
            ADD_FAILURE() << "did not come about: " << steps[next].name;
            sinceSignal.start();
            if (frame) {
                frame->close();
            }
        }
    });
    driver.start(20);

    const int code = theApp.Run({QStringLiteral("TervanaQM6")});
    const qint64 endedAfterMs = sinceSignal.elapsed();
    driver.stop();
    holder.Release();
    ASSERT_EQ(next, steps.size());
    EXPECT_FALSE(boxOutlivedSignal) << "a box stayed open after the signal";
    EXPECT_LT(endedAfterMs, kEndTimeoutMs);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(GetPrivateProfileString("Chart", "ShowSecond", "", folder.File("setting.ini")), "5");
    for (int device = 1; device <= kDevices; ++device) {
        EXPECT_EQ(SecondsWithoutRow(database, device, monitoredFrom, signalledAt), 0) << "device " << device;
    }
}

INSTANTIATE_TEST_SUITE_P(CloseSignals, CloseSignalAtStoreBox, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) { return info.param == SIGTERM ? "SIGTERM" : "SIGINT"; });

}  // namespace
