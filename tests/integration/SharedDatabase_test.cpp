// The real program logging a simulated bus while something outside it touches its database:
// a second program started in the same folder, a file of recent rows that is garbage, a
// reader that holds every file of the database. Every second of the run is logged, once.
#include "ProgramFolder.h"
#include "ProgramProcess.h"
#include "SimBus.h"

#include "history/SqliteDb.h"
#include "platform/PrivateProfile.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 60000;
constexpr int kExitTimeoutMs = 30000;
constexpr int kSeconds = 14;

struct Outside {
    const char* name;
    // Before the start: the program's folder as the case needs it.
    void (*prepare)(const ProgramFolder& folder);
    // While the program monitors; the lines it printed come after the run.
    void (*whileLogging)(const ProgramFolder& folder);
    // A line the program must have printed, or null.
    const char* told;
};

void Nothing(const ProgramFolder&) {}

void GarbageRecentFile(const ProgramFolder& folder)
{
    std::ofstream file(folder.DatabasePath() + "-recent", std::ios::binary);
    for (int i = 0; i < 1000; ++i) {
        file << "garbage ";
    }
}

// A second run of the program in the same folder, monitoring a bus of its own.
void SecondProgram(const ProgramFolder& folder)
{
    const SimBus bus({"--devices", "1"});
    auto second = folder.Launch({"3"}, {"QT_QPA_PLATFORM=offscreen", "TERVANA_COM_MAP=9=" + bus.PtyPath()});
    std::string line;
    bool toldInUse = false;
    try {
        for (;;) {
            line = second->ReadLine(kStartTimeoutMs);
            toldInUse = toldInUse || line.find("历史数据库正被其他程序使用") != std::string::npos;
        }
    } catch (const std::runtime_error&) {
        // its output ended with it
    }
    EXPECT_NE(second->WaitForExit(kExitTimeoutMs), -1);
    EXPECT_TRUE(toldInUse) << "the second program did not say the database is in use";
}

// Another program reads every file of the database inside one transaction for 8 s.
void EightSecondReader(const ProgramFolder& folder)
{
    CSqliteDb db;
    db.Open(folder.DatabasePath(), SQLITE_OPEN_READONLY);
    db.SetBusyTimeout(5000);  // a commit of the program may hold a file that moment
    db.ExecDml("ATTACH DATABASE '" + folder.DatabasePath() + "-recent' AS recent;");
    db.ExecDml("BEGIN;");
    db.ExecScalar("SELECT (SELECT COUNT(*) FROM main.history) + (SELECT COUNT(*) FROM recent.history);");
    std::this_thread::sleep_for(std::chrono::seconds(8));  // the hold is the case itself
    db.ExecDml("COMMIT;");
}

class OutsideTheProgram : public ::testing::TestWithParam<Outside> {};

TEST_P(OutsideTheProgram, LeavesEverySecondLoggedOnce)
{
    const Outside& outside = GetParam();
    const SimBus bus({"--devices", "2"});
    ProgramFolder folder(TERVANA_BENCH_DIR "/bench_shell_MonitorRun");
    outside.prepare(folder);
    auto program = folder.Launch({std::to_string(kSeconds)}, {"QT_QPA_PLATFORM=offscreen"});
    std::vector<std::string> lines;
    while (lines.empty() || lines.back().rfind("monitoring", 0) != 0) {
        lines.push_back(program->ReadLine(kStartTimeoutMs));
        ASSERT_EQ(lines.back().rfind("failed", 0), std::string::npos) << lines.back();
    }
    ASSERT_TRUE(WaitForFileCreated(folder.File("db"), "db_qm6.db3-recent-journal", kStartTimeoutMs));
    outside.whileLogging(folder);
    try {
        for (;;) {
            lines.push_back(program->ReadLine(kExitTimeoutMs));
        }
    } catch (const std::runtime_error&) {
    }
    const int status = program->WaitForExit(kExitTimeoutMs);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    if (outside.told) {
        bool told = false;
        for (const std::string& line : lines) {
            told = told || line.find(outside.told) != std::string::npos;
        }
        EXPECT_TRUE(told) << "not told: " << outside.told;
    }

    CSqliteDb db;
    db.Open(folder.DatabasePath(), SQLITE_OPEN_READONLY);
    // Seconds logged, the span they cover, and the fewest and most rows of one second.
    CSqliteStatement seconds = db.Prepare(
        "SELECT COUNT(*), MAX(stime) - MIN(stime) + 1, MIN(n), MAX(n) FROM "
        "(SELECT stime, COUNT(*) AS n FROM history GROUP BY stime);");
    ASSERT_TRUE(seconds.Step());
    EXPECT_GE(seconds.ColumnInt64(0), kSeconds - 1);
    EXPECT_EQ(seconds.ColumnInt64(0), seconds.ColumnInt64(1)) << "a second is missing";
    EXPECT_EQ(seconds.ColumnInt64(2), seconds.ColumnInt64(3)) << "a second is not whole";
    EXPECT_EQ(db.ExecScalar("SELECT COUNT(*) FROM (SELECT 1 FROM history GROUP BY stime, deviceid, channelid "
                            "HAVING COUNT(*) > 1);"),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideTheProgram,
    ::testing::Values(Outside{"SecondProgram", Nothing, SecondProgram, nullptr},
                      Outside{"GarbageRecentFile", GarbageRecentFile, Nothing, "近期记录文件无法使用"},
                      Outside{"ReaderOfEveryFile", Nothing, EightSecondReader, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
