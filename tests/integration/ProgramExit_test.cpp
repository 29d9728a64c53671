// The real program ended from outside: by a signal, and by the loss of its X display.
#include "ProgramFolder.h"
#include "ProgramProcess.h"
#include "SimBus.h"

#include "history/RecentRows.h"
#include "history/SqliteDb.h"
#include "platform/PrivateProfile.h"

#include <QDeadlineTimer>

#include <sqlite3.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 30000;
constexpr int kExitTimeoutMs = 30000;

// Expects the status of a run that ended as the Exit command ends it, with [Chart] written back.
void ExpectClosedAsByExit(int status, const ProgramFolder& folder)
{
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(folder.ShowSecond(), "5");
}

class ProgramSignal : public ::testing::TestWithParam<int> {};

TEST_P(ProgramSignal, ClosesAsTheExitCommandDoes)
{
    ProgramFolder folder;
    auto program = folder.Start({"QT_QPA_PLATFORM=offscreen"});
    WritePrivateProfileString("Chart", "ShowSecond", "7", folder.SettingsPath());
    program->Signal(GetParam());
    ExpectClosedAsByExit(program->WaitForExit(kExitTimeoutMs), folder);
}

INSTANTIATE_TEST_SUITE_P(CloseSignals, ProgramSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

TEST(ProgramSignals, FurtherSignalsWhileClosingAreAbsorbed)
{
    ProgramFolder folder;
    auto program = folder.Start({"QT_QPA_PLATFORM=offscreen"});
    WritePrivateProfileString("Chart", "ShowSecond", "7", folder.SettingsPath());
    // A signal every millisecond until the program has ended: every moment of the close
    // meets one.
    int status = -1;
    const QDeadlineTimer deadline(kExitTimeoutMs);
    while (status == -1 && !deadline.hasExpired()) {
        program->Signal(SIGTERM);
        status = program->WaitForExit(1);
    }
    ExpectClosedAsByExit(status, folder);
}

// True when `signal` is blocked or caught by the process: it has reached its own code.
bool HoldsSignal(pid_t pid, int signal)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    uint64_t held = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0 || line.rfind("SigCgt:", 0) == 0) {
            held |= std::stoull(line.substr(7), nullptr, 16);
        }
    }
    return (held >> (signal - 1)) & 1;
}

// A start-up that shows a box: the command-line arguments and what the folder gets first.
struct StartupBox {
    const char* name;
    std::vector<std::string> arguments;
    void (*prepare)(const ProgramFolder& folder);
};

void PrintTo(const StartupBox& box, std::ostream* out)
{
    *out << box.name;
}

void NoPreparation(const ProgramFolder&) {}

void WriteBadProject(const ProgramFolder& folder)
{
    std::ofstream(folder.File("bad.tvn")) << "not a project";
}

// A file where the database's folder belongs: the database cannot be opened.
void BlockDatabaseFolder(const ProgramFolder& folder)
{
    fs::remove_all(folder.File("db"));
    std::ofstream(folder.File("db")) << "";
}

// Garbage where the file of recent rows lives: the start sets it aside and posts a box that
// says so, which opens over the event loop.
void WriteGarbageRecentFile(const ProgramFolder& folder)
{
    fs::create_directories(folder.File("db"));
    std::ofstream(folder.File("db/db_qm6.db3-recent"), std::ios::binary) << std::string(40000, '\x5a');
}

class ProgramSignalAtStartupBox : public ::testing::TestWithParam<StartupBox> {};

TEST_P(ProgramSignalAtStartupBox, EndsTheBoxAndTheStart)
{
    ProgramFolder folder;
    GetParam().prepare(folder);
    std::vector<std::string> arguments;
    for (const std::string& argument : GetParam().arguments) {
        arguments.push_back(argument.empty() ? argument : folder.File(argument));
    }
    auto program = folder.Launch(arguments, {"QT_QPA_PLATFORM=offscreen"});
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!HoldsSignal(program->Pid(), SIGTERM) && !deadline.hasExpired()) {
        ASSERT_EQ(program->WaitForExit(1), -1) << "ended before the signal";
    }
    // The box is open or about to open; nobody answers it.
    program->Signal(SIGTERM);
    ExpectClosedAsByExit(program->WaitForExit(kExitTimeoutMs), folder);
    EXPECT_FALSE(fs::exists(folder.File("db/db_qm6.db3-recent")));
    for (const char* companion : kCompanionSuffixes) {
        EXPECT_FALSE(fs::exists(folder.File("db/db_qm6.db3-recent") + companion)) << companion;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, ProgramSignalAtStartupBox,
    ::testing::Values(StartupBox{"MissingProjectFile", {"missing.tvn"}, NoPreparation},
                      StartupBox{"BadProjectFile", {"bad.tvn"}, WriteBadProject},
                      StartupBox{"DatabaseOpenFailure", {}, BlockDatabaseFolder},
                      StartupBox{"DamagedFileOfRecentRows", {}, WriteGarbageRecentFile}),
    [](const auto& info) { return std::string(info.param.name); });

// The display goes while the program monitors a bus and logs every second: the workers stop
// in order, the database is closed with no write cut off, [Chart] is written back.
TEST(ProgramDisplay, TheLossOfTheXDisplayWhileLoggingEndsWithQtsExitCode)
{
    const fs::path xvfb = "/usr/bin/Xvfb";
    if (!fs::exists(xvfb)) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    }
    ProgramProcess server(xvfb.string(), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    const std::string display = ":" + server.ReadLine(kStartTimeoutMs);

    const SimBus bus({"--devices", "2"});
    // The program as a user runs it, scanning the bus and monitoring it (it closes itself
    // after an hour).
    ProgramFolder folder(TERVANA_BENCH_DIR "/bench_shell_MonitorRun");
    WritePrivateProfileString("Chart", "HisChannel", "1", folder.SettingsPath());
    WritePrivateProfileString("Chart", "HisAlarm", "1", folder.SettingsPath());
    auto program = folder.Launch({"3600"}, {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display});
    std::string line;
    while (line.rfind("monitoring", 0) != 0) {
        line = program->ReadLine(kStartTimeoutMs);
        ASSERT_EQ(line.rfind("failed", 0), std::string::npos) << line;
    }
    WritePrivateProfileString("Chart", "ShowSecond", "7", folder.SettingsPath());
    // History is being written: each second's rows go into the log of the file of recent rows.
    ASSERT_TRUE(WaitForFileCreated(folder.File("db"), "db_qm6.db3-recent-wal", kStartTimeoutMs));
    server.Signal(SIGTERM);
    ASSERT_NE(server.WaitForExit(kExitTimeoutMs), -1);

    const int status = program->WaitForExit(kExitTimeoutMs);
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);  // "The X11 connection broke"
    EXPECT_EQ(folder.ShowSecond(), "5");

    // The database was closed, not cut off: no journal is left behind. (A row that the stop
    // interrupted is rolled back, so the rows written are not counted.)
    EXPECT_FALSE(fs::exists(folder.DatabasePath() + "-journal"));
    CSqliteDb db;
    db.Open(folder.DatabasePath(), SQLITE_OPEN_READONLY);
    CSqliteStatement check = db.Prepare("PRAGMA integrity_check;");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnText(0), "ok");
}

}  // namespace
