// The whole program monitoring the fullest bus (15 devices x 8 channels) at 9600 baud, where
// the bulk reply alone takes 0.76 s of every second: every device is logged in every second,
// also while one instrument is silent or 读全部 reads another, and the silent one is logged
// again soon after it answers.
#include "ProgramFolder.h"
#include "ProgramProcess.h"
#include "SimBus.h"

#include "history/SqliteDb.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kStartTimeoutMs = 120000;
constexpr int kExitTimeoutMs = 30000;
constexpr int kDevices = 15;
constexpr int kSilentDevice = 5;
constexpr int kRunSeconds = 20;
constexpr auto kSilentFrom = 5s;
constexpr auto kSilentTo = 9s;

int64_t WallSecond()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The device profile of the program's folder set to `baud`.
void SetProfileBaud(const ProgramFolder& folder, int baud)
{
    const std::string path = folder.File("devices/QM-6.xml");
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    const std::string changed = std::regex_replace(text.str(), std::regex("<BAUDRATE>[0-9]*</BAUDRATE>"),
                                                   "<BAUDRATE>" + std::to_string(baud) + "</BAUDRATE>");
    ASSERT_NE(changed, text.str());
    std::ofstream(path, std::ios::trunc) << changed;
}

// One number the history gives for `where`: the database, and the file of recent rows
// when the program left one.
int64_t RowsCount(CSqliteDb& db, const std::string& what, const std::string& where, bool withRecent)
{
    const std::string rows = withRecent ? "SELECT stime, deviceid FROM main.history UNION ALL "
                                          "SELECT stime, deviceid FROM recent.history"
                                        : "SELECT stime, deviceid FROM main.history";
    return db.ExecScalar("SELECT " + what + " FROM (" + rows + ") WHERE " + where + ";");
}

// The seconds of [from, to) without a row of the device, counted from `start`.
std::string SecondsMissing(CSqliteDb& db, int device, int64_t from, int64_t to, int64_t start, bool withRecent)
{
    std::string missing;
    for (int64_t second = from; second < to; ++second) {
        const std::string where = "deviceid = " + std::to_string(device) + " AND stime = " + std::to_string(second);
        if (RowsCount(db, "COUNT(*)", where, withRecent) == 0) {
            missing += " +" + std::to_string(second - start);
        }
    }
    return missing;
}

// The program of `folder` monitoring for kRunSeconds with `options` more; returns once it monitors.
std::unique_ptr<ProgramProcess> LaunchMonitoring(ProgramFolder& folder, std::vector<std::string> options)
{
    SetProfileBaud(folder, 9600);
    options.insert(options.begin(), std::to_string(kRunSeconds));
    auto program = folder.Launch(options, {"QT_QPA_PLATFORM=offscreen"});
    std::string line;
    while (line.rfind("monitoring", 0) != 0) {
        line = program->ReadLine(kStartTimeoutMs);
        EXPECT_EQ(line.rfind("failed", 0), std::string::npos) << line;
        if (line.empty() || line.rfind("failed", 0) == 0) {
            return nullptr;
        }
    }
    return program;
}

// The database the program of `folder` left, with its file of recent rows attached if any.
bool OpenHistory(CSqliteDb& db, const ProgramFolder& folder)
{
    db.Open(folder.DatabasePath(), SQLITE_OPEN_READONLY);
    const bool withRecent = fs::exists(folder.DatabasePath() + "-recent");
    if (withRecent) {
        db.ExecDml("ATTACH '" + folder.DatabasePath() + "-recent' AS recent;");
    }
    return withRecent;
}

}  // namespace

TEST(SlowLine, EveryDeviceIsLoggedInEverySecondWhileOneIsSilent)
{
    SimBus bus({"--devices", std::to_string(kDevices), "--channels", "8", "--frozen", "--baud", "9600"});
    ProgramFolder folder(TERVANA_BENCH_DIR "/bench_shell_MonitorRun");
    auto program = LaunchMonitoring(folder, {});
    ASSERT_TRUE(program);
    const int64_t start = WallSecond();
    std::this_thread::sleep_for(kSilentFrom);
    bus.Expect("silent " + std::to_string(kSilentDevice));
    const int64_t silentFrom = WallSecond();
    std::this_thread::sleep_for(kSilentTo - kSilentFrom);
    bus.Expect("answer " + std::to_string(kSilentDevice));
    const int64_t answered = WallSecond();
    const int status = program->WaitForExit(kRunSeconds * 1000 + kExitTimeoutMs);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    CSqliteDb db;
    const bool withRecent = OpenHistory(db, folder);
    // The first second may begin before the first reading; the last one may be cut short.
    const int64_t from = start + 2;
    const int64_t to = start + kRunSeconds - 1;
    const std::string span = "stime >= " + std::to_string(from) + " AND stime < " + std::to_string(to);
    for (int device = 1; device <= kDevices; ++device) {
        const std::string own = span + " AND deviceid = " + std::to_string(device);
        if (device == kSilentDevice) {
            EXPECT_EQ(RowsCount(db, "COUNT(*)", own + " AND stime > " + std::to_string(silentFrom + 2) +
                                                    " AND stime < " + std::to_string(answered), withRecent),
                      0)
                << "logged while silent";
            EXPECT_GT(RowsCount(db, "COUNT(*)", own + " AND stime BETWEEN " + std::to_string(answered) + " AND " +
                                                    std::to_string(answered + 3), withRecent),
                      0)
                << "not logged within 3 s of answering again";
            continue;
        }
        EXPECT_EQ(RowsCount(db, "COUNT(DISTINCT stime)", own, withRecent), to - from) << "device " << device << " has no row in seconds"
            << SecondsMissing(db, device, from, to, start, withRecent);
    }
}

// 读全部 of one instrument, as its button runs it, within 10 s from the click to its parameters
// shown, while every device is logged in every second meanwhile.
TEST(SlowLine, ReadAllTakesAtMostTenSecondsAndCostsNoLoggedSecond)
{
    SimBus bus({"--devices", std::to_string(kDevices), "--channels", "8", "--frozen", "--baud", "9600"});
    ProgramFolder folder(TERVANA_BENCH_DIR "/bench_shell_MonitorRun");
    auto program = LaunchMonitoring(folder, {"--read-all", "2"});
    ASSERT_TRUE(program);
    std::string line;
    while (line.rfind("read all", 0) != 0) {
        line = program->ReadLine(kRunSeconds * 1000);
        ASSERT_FALSE(line.empty()) << "读全部 did not end";
    }
    double clicked = 0;
    double shown = 0;
    long long took = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "read all from %lf to %lf: %lld ms", &clicked, &shown, &took), 3) << line;
    EXPECT_LT(took, 10000);
    const int status = program->WaitForExit(kRunSeconds * 1000 + kExitTimeoutMs);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

    CSqliteDb db;
    const bool withRecent = OpenHistory(db, folder);
    const auto from = static_cast<int64_t>(clicked);
    const auto to = static_cast<int64_t>(shown) + 2;
    const std::string span = "stime >= " + std::to_string(from) + " AND stime < " + std::to_string(to);
    for (int device = 1; device <= kDevices; ++device) {
        EXPECT_EQ(RowsCount(db, "COUNT(DISTINCT stime)", span + " AND deviceid = " + std::to_string(device), withRecent),
                  to - from)
            << "device " << device << " has no row in seconds" << SecondsMissing(db, device, from, to, from, withRecent);
    }
}
