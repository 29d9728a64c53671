// The real program ended from outside: by a signal, and by the loss of its X display.
#include "ProgramProcess.h"
#include "TempDir.h"

#include "history/SqliteDb.h"
#include "platform/PrivateProfile.h"

#include <sqlite3.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int kStartTimeoutMs = 30000;
constexpr int kExitTimeoutMs = 30000;

// The program with its shipped files in a folder of its own; its settings store beside it.
class ProgramFolder {
public:
    ProgramFolder()
    {
        for (const char* file : {"TervanaQM6", "devices/QM-6.xml", "Factory.dll", "pages/LedPanel.png"}) {
            const fs::path target = fs::path(m_dir.Path()) / file;
            fs::create_directories(target.parent_path());
            fs::copy_file(fs::path(TERVANA_RUNTIME_DIR) / file, target);
        }
        fs::create_directories(m_dir.File("db"));
        // A [Chart] value that the program reads at start and must write back at its end.
        WritePrivateProfileString("Chart", "ShowSecond", "5", SettingsPath());
    }

    std::unique_ptr<ProgramProcess> Start(const std::vector<std::string>& environment)
    {
        std::vector<std::string> env{"XDG_CONFIG_HOME=" + m_dir.File("config")};
        env.insert(env.end(), environment.begin(), environment.end());
        auto program = std::make_unique<ProgramProcess>(m_dir.File("TervanaQM6"), std::vector<std::string>{}, env);
        // The database is opened in the main view's start-up, after the settings were read.
        if (!WaitForFileCreated(m_dir.File("db"), "db_qm6.db3", kStartTimeoutMs)) {
            throw std::runtime_error("the program did not start");
        }
        return program;
    }

    std::string SettingsPath() const { return m_dir.File("setting.ini"); }
    std::string DatabasePath() const { return m_dir.File("db/db_qm6.db3"); }

private:
    TempDir m_dir;
};

std::string ShowSecond(const ProgramFolder& folder)
{
    return GetPrivateProfileString("Chart", "ShowSecond", "", folder.SettingsPath());
}

class ProgramSignal : public ::testing::TestWithParam<int> {};

TEST_P(ProgramSignal, ClosesAsTheExitCommandDoes)
{
    ProgramFolder folder;
    auto program = folder.Start({"QT_QPA_PLATFORM=offscreen"});
    WritePrivateProfileString("Chart", "ShowSecond", "7", folder.SettingsPath());
    program->Signal(GetParam());
    const int status = program->WaitForExit(kExitTimeoutMs);
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ShowSecond(folder), "5");
}

INSTANTIATE_TEST_SUITE_P(CloseSignals, ProgramSignal, ::testing::Values(SIGTERM, SIGHUP, SIGINT));

TEST(ProgramDisplay, TheLossOfTheXDisplayEndsWithQtsExitCode)
{
    const fs::path xvfb = "/usr/bin/Xvfb";
    if (!fs::exists(xvfb)) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/setup installs it)";
    }
    ProgramProcess server(xvfb.string(), {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    const std::string display = ":" + server.ReadLine(kStartTimeoutMs);

    ProgramFolder folder;
    auto program = folder.Start({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display});
    WritePrivateProfileString("Chart", "ShowSecond", "7", folder.SettingsPath());
    server.Signal(SIGTERM);
    ASSERT_NE(server.WaitForExit(kExitTimeoutMs), -1);

    const int status = program->WaitForExit(kExitTimeoutMs);
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);  // "The X11 connection broke"
    EXPECT_EQ(ShowSecond(folder), "5");

    // The database was closed, not cut off: no journal is left behind.
    EXPECT_FALSE(fs::exists(folder.DatabasePath() + "-journal"));
    CSqliteDb db;
    db.Open(folder.DatabasePath(), SQLITE_OPEN_READONLY);
    CSqliteStatement check = db.Prepare("PRAGMA integrity_check;");
    ASSERT_TRUE(check.Step());
    EXPECT_EQ(check.ColumnText(0), "ok");
}

}  // namespace
