// A backup gets the mode a new file of the user's would, or that of the file it replaces, and
// removes what a killed backup left in its folder.
#include "HistoryDbFixture.h"
#include "history/HistoryFileSteps.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

using HistoryBackupTest = HistoryDbFixture;

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

TEST_F(HistoryBackupTest, ABackupTakesTheUmaskOrTheModeOfTheFileItReplaces)
{
    const mode_t before = umask(027);
    const std::string fresh = m_dir.File("fresh.db3");
    const std::string replaced = m_dir.File("replaced.db3");
    std::ofstream(replaced) << "old";
    chmod(replaced.c_str(), 0604);
    const bool freshDone = BackupHistoryDb(fresh).done;
    const bool replacedDone = BackupHistoryDb(replaced).done;
    umask(before);
    ASSERT_TRUE(freshDone);
    ASSERT_TRUE(replacedDone);
    EXPECT_EQ(ModeOf(fresh), 0640u);
    EXPECT_EQ(ModeOf(replaced), 0604u);
}

TEST_F(HistoryBackupTest, ABackupRemovesWhatAKilledOneLeftInItsFolder)
{
    const std::string target = m_dir.File("backup.db3");
    const std::string stale = target + ".part-a1b2c3";
    const std::string running = m_dir.File("other.db3.part-d4e5f6");
    for (const std::string& path : {stale, stale + "-journal", running}) {
        std::ofstream(path) << "half";
    }
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    fs::last_write_time(stale, old);
    fs::last_write_time(stale + "-journal", old);
    ASSERT_TRUE(BackupHistoryDb(target).done);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(stale + "-journal"));
    EXPECT_TRUE(fs::exists(running)) << "a backup still being written is left alone";
}

}  // namespace
