// A backup gets the mode a new file of the user's would, or that of the file it replaces, and
// removes what a killed backup left in its folder; a kill at any step of a backup leaves nothing
// behind once the program starts again.
#include "LoggingStoreFixture.h"
#include "history/BackupMarks.h"
#include "history/HistoryDb.h"
#include "history/HistoryFileSteps.h"
#include "history/HistoryWriter.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

namespace fs = std::filesystem;

using HistoryBackupTest = LoggingStoreFixture;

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

// The files in `folder` but the owner's files of recent rows, which its folds make and remove,
// and the open database's write-ahead log and its index.
std::set<std::string> Listing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.find("-recent") == std::string::npos && name != "db_qm6.db3-wal" && name != "db_qm6.db3-shm") {
            names.insert(name);
        }
    }
    return names;
}

// A start while a backup runs leaves its part file and mark alone.
TEST_F(HistoryBackupTest, AStartLeavesTheFilesOfARunningBackup)
{
    const BackupMark running(m_dir.File("backup.db3"));
    ASSERT_FALSE(running.Part().empty());
    CloseHistoryDb();
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_TRUE(fs::exists(running.Part()));
    EXPECT_EQ(Listing(fs::path(DbPath()).parent_path().string()).size(), 3u) << "the database, its lock and the mark";
}

// A backup killed at each of its steps, into a folder of the user's while the owner holds rows
// not yet folded: after the next start no part file or mark is left in either folder, every
// row is in the database once, and a backup there is whole.
TEST_F(HistoryBackupTest, AKillAtAnyStepOfABackupLeavesNothingAfterTheNextStart)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, 1700000000, 20);
    ASSERT_TRUE(writer.Fold());
    CommitSeconds(writer, 1700000020, 10);  // waiting in the file of recent rows
    const std::string dbFolder = fs::path(DbPath()).parent_path().string();
    const std::string userFolder = m_dir.File("chosen");
    fs::create_directory(userFolder);
    const std::string target = userFolder + "/backup.db3";
    const std::set<std::string> dbFiles = Listing(dbFolder);
    constexpr int kSteps = 10;
    for (int step = 1; step <= kSteps + 1; ++step) {
        const int killAt = step <= kSteps ? step : 0;  // the last run ends on its own
        fs::remove(target);
        ASSERT_TRUE(RunKilledAtStep(killAt, [&] { BackupHistoryDb(target); }, [] {})) << step;
        CloseHistoryDb();
        ASSERT_TRUE(OpenHistoryDb()) << step;  // the next start
        EXPECT_EQ(Listing(dbFolder), dbFiles) << step;
        const std::set<std::string> left = Listing(userFolder);
        EXPECT_TRUE(left.empty() || left == std::set<std::string>{"backup.db3"}) << step << ": " << *left.begin();
        if (fs::exists(target)) {
            EXPECT_EQ(RunSqlite3(target, "PRAGMA integrity_check; SELECT COUNT(*) FROM history;"), "ok\n180\n")
                << step;
        }
        if (killAt == 0) {
            EXPECT_TRUE(fs::exists(target)) << "the backup that was not killed is there";
        }
    }
    ASSERT_TRUE(writer.Fold());
    EXPECT_EQ(RunSqlite3(DbPath(), "PRAGMA integrity_check; SELECT COUNT(*) FROM history;"), "ok\n180\n");
    EXPECT_EQ(RowsTwice(), "0\n");
}

}  // namespace
