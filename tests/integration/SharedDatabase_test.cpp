// The real program logging a simulated bus while something outside it touches its database:
// a second program started in the same folder (monitoring, or pressing the database page's
// buttons), a file of recent rows that is garbage or overwritten while logging, a reader that
// holds every file of the database, a lock held at start. Every second of the run is logged,
// once.
#include "ProgramFolder.h"
#include "ProgramProcess.h"
#include "SimBus.h"

#include "history/HistoryDb.h"
#include "history/RecentRows.h"
#include "history/SqliteDb.h"
#include "platform/PrivateProfile.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 60000;
constexpr int kExitTimeoutMs = 30000;

struct Outside {
    const char* name;
    // Before the start: the program's folder as the case needs it.
    void (*prepare)(const ProgramFolder& folder);
    // Once the program says it monitors, before its first commit.
    void (*monitoringStarted)(const ProgramFolder& folder);
    // While the program logs; the lines it printed come after the run.
    void (*whileLogging)(const ProgramFolder& folder);
    // A line the program must have printed, or null.
    const char* told;
    int seconds = 14;
};

void Nothing(const ProgramFolder&) {}

// Another program's lock on the database, from before the start until 3 s into monitoring.
CSqliteDb g_lockHolder;

void LockTheDatabase(const ProgramFolder& folder)
{
    OpenHistoryDbFile(g_lockHolder, folder.DatabasePath());
    g_lockHolder.ExecDml("BEGIN EXCLUSIVE;");
}

void UnlockAfterThreeSeconds(const ProgramFolder&)
{
    std::this_thread::sleep_for(std::chrono::seconds(3));  // the hold is the case itself
    g_lockHolder.ExecDml("COMMIT;");
    g_lockHolder.Close();
}

// The first 1 KB of the file of recent rows overwritten while the program commits into it.
void OverwriteTheRecentFilesStart(const ProgramFolder& folder)
{
    std::this_thread::sleep_for(std::chrono::seconds(3));  // seconds logged before the damage
    std::fstream file(folder.DatabasePath() + "-recent", std::ios::in | std::ios::out | std::ios::binary);
    file << std::string(1024, '\xff');
}

// The lines a run of the page probe in the folder printed.
std::string RunProbe(const ProgramFolder& folder, const std::vector<std::string>& arguments)
{
    auto probe = folder.LaunchBeside(TERVANA_PROBE, arguments, {"QT_QPA_PLATFORM=offscreen"});
    std::string lines;
    try {
        for (;;) {
            lines += probe->ReadLine(kStartTimeoutMs) + "\n";
        }
    } catch (const std::runtime_error&) {
        // its output ended with it
    }
    const int status = probe->WaitForExit(kExitTimeoutMs);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << lines;
    return lines;
}

// A second program presses every button of the database page: what would change the first
// one's database is refused with the reason before anything is touched, the backup holds the
// rows that the first one has not folded yet, and the counts are the first one's.
void SecondProgramsDatabasePage(const ProgramFolder& folder)
{
    {
        // Until the first program committed rows into its file of recent rows.
        CSqliteDb recent;
        recent.Open(folder.DatabasePath() + "-recent", SQLITE_OPEN_READONLY);
        recent.SetBusyTimeout(5000);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (recent.ExecScalar("SELECT COUNT(*) FROM history;") == 0 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    const std::string importFile = folder.File("import.db3");
    {
        CSqliteDb db;
        OpenHistoryDbFile(db, importFile);
    }
    for (const std::vector<std::string>& action : std::vector<std::vector<std::string>>{
             {"reset"}, {"clear-history"}, {"clear-alarm"}, {"import", importFile}}) {
        const std::string lines = RunProbe(folder, action);
        EXPECT_NE(lines.find("read-only: yes"), std::string::npos) << lines;
        EXPECT_NE(lines.find("box: 历史数据库 " + folder.DatabasePath() + " 正由同一目录中运行的另一个程序使用"),
                  std::string::npos)
            << action[0] << ":\n" << lines;
        EXPECT_EQ(lines.find("成功"), std::string::npos) << lines;
    }
    const std::string backup = folder.File("backup.db3");
    const std::string lines = RunProbe(folder, {"backup", backup});
    EXPECT_NE(lines.find("box: 备份成功！"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("counts: 0 "), std::string::npos) << lines;
    CSqliteDb copy;
    copy.Open(backup, SQLITE_OPEN_READONLY);
    // Nothing is folded in the first minutes: every row in the copy was one not yet folded.
    const int64_t rows = copy.ExecScalar("SELECT COUNT(*) FROM history;");
    const int64_t seconds = copy.ExecScalar("SELECT COUNT(DISTINCT stime) FROM history;");
    EXPECT_GT(seconds, 0);
    EXPECT_EQ(rows % std::max<int64_t>(seconds, 1), 0) << "a second of the copy is not whole";
}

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
    auto program = folder.Launch({std::to_string(outside.seconds)}, {"QT_QPA_PLATFORM=offscreen"});
    std::vector<std::string> lines;
    while (lines.empty() || lines.back().rfind("monitoring", 0) != 0) {
        lines.push_back(program->ReadLine(kStartTimeoutMs));
        ASSERT_EQ(lines.back().rfind("failed", 0), std::string::npos) << lines.back();
    }
    outside.monitoringStarted(folder);
    ASSERT_TRUE(WaitForFileCreated(folder.File("db"), "db_qm6.db3-recent-wal", kStartTimeoutMs));
    outside.whileLogging(folder);
    try {
        for (;;) {
            lines.push_back(program->ReadLine(kExitTimeoutMs));
        }
    } catch (const std::runtime_error&) {
    }
    const int status = program->WaitForExit(kExitTimeoutMs);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    auto told = [&lines](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    if (outside.told) {
        EXPECT_TRUE(told(outside.told)) << "not told: " << outside.told;
    }
    // Every file set aside is told, with where it went.
    for (const auto& entry : fs::directory_iterator(folder.File("db"))) {
        const std::string name = entry.path().string();
        if (name.find("-recent-damaged-") != std::string::npos && !IsCompanionPath(name)) {
            EXPECT_TRUE(told("近期记录文件无法使用，已移至 " + name)) << name;
        }
    }

    CSqliteDb db;
    db.Open(folder.DatabasePath(), SQLITE_OPEN_READONLY);
    // Seconds logged, the span they cover, and the fewest and most rows of one second.
    CSqliteStatement seconds = db.Prepare(
        "SELECT COUNT(*), MAX(stime) - MIN(stime) + 1, MIN(n), MAX(n) FROM "
        "(SELECT stime, COUNT(*) AS n FROM history GROUP BY stime);");
    ASSERT_TRUE(seconds.Step());
    EXPECT_GE(seconds.ColumnInt64(0), outside.seconds - 1);
    EXPECT_EQ(seconds.ColumnInt64(0), seconds.ColumnInt64(1)) << "a second is missing";
    EXPECT_EQ(seconds.ColumnInt64(2), seconds.ColumnInt64(3)) << "a second is not whole";
    EXPECT_EQ(db.ExecScalar("SELECT COUNT(*) FROM (SELECT 1 FROM history GROUP BY stime, deviceid, channelid "
                            "HAVING COUNT(*) > 1);"),
              0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutsideTheProgram,
    ::testing::Values(Outside{"SecondProgram", Nothing, Nothing, SecondProgram, nullptr},
                      Outside{"SecondProgramsDatabasePage", Nothing, Nothing, SecondProgramsDatabasePage, nullptr, 25},
                      Outside{"GarbageRecentFile", GarbageRecentFile, Nothing, Nothing, "近期记录文件无法使用"},
                      // A commit that the overwrite meets midway writes the header back: then
                      // the file is sound again and nothing is told.
                      Outside{"RecentFileOverwrittenWhileLogging", Nothing, Nothing, OverwriteTheRecentFilesStart,
                              nullptr},
                      Outside{"ReaderOfEveryFile", Nothing, Nothing, EightSecondReader, nullptr},
                      Outside{"LockAtStart", LockTheDatabase, UnlockAfterThreeSeconds, Nothing, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
