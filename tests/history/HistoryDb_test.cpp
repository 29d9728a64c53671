/*
 * Checks the history database from its first open through its writes. It covers the tables and
 * identification rows a fresh folder gets, refusal of a file that is no database, value text and
 * refused rows, the prompt in-use answer when another connection holds the file, index creation
 * left to a later task that survives a full disk or clashing names, and reading from
 * write-protected files and folders. Most checks compare the sqlite3 tool's text output, one line
 * per row with columns split by '|'.
 */
#include "FileSizeLimit.h"
#include "HistoryDbFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryIndexes.h"
#include "history/HistoryInserts.h"
#include "history/HistoryNotices.h"
#include "history/HistoryWriter.h"
#include "history/RecentRows.h"
#include "history/HistorySchema.h"
#include "model/ChartSettings.h"
#include "platform/AtomicFile.h"
#include "platform/ModuleDir.h"

#include <array>
#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace {

using HistoryDbTest = HistoryDbFixture;

TEST_F(HistoryDbTest, FirstOpenCreatesTheFolderTheFileAndTheTablesExactlyAsGiven)
{
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.File("db")));
    // sqlite_master keeps each CREATE statement without its closing semicolon, so one is appended
    // to match the constants; the rows come in rowid order.
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT sql || ';' FROM sqlite_master WHERE type = 'table' AND name IN "
                                   "('history', 'alarm', 'authorize') ORDER BY rowid;"),
              std::string(kCreateHistoryTable) + "\n" + kCreateAlarmTable + "\n" + kCreateAuthorizeTable + "\n");
    const std::string rows = RunSqlite3(DbPath(), "SELECT xname, xdata FROM authorize ORDER BY rowid;");
    // Only the author and version rows are fixed; the value of the create row is not checked.
    EXPECT_TRUE(rows.starts_with("author|tvana\nversion|20230501\ncreate|")) << rows;
    EXPECT_EQ(RunSqlite3(DbPath(), "PRAGMA integrity_check;"), "ok\n");
}

TEST_F(HistoryDbTest, ReopeningWritesNoSecondIdentification)
{
    const std::string before = RunSqlite3(DbPath(), "SELECT * FROM authorize;");
    CloseHistoryDb();
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT * FROM authorize;"), before);
}

TEST_F(HistoryDbTest, AFileWithoutAuthorizeGetsTheTableAndItsRows)
{
    CloseHistoryDb();
    RunSqlite3(DbPath(), "DROP TABLE authorize;");
    ASSERT_TRUE(OpenHistoryDb());
    // The ordered subquery makes group_concat follow rowid order.
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT group_concat(xname) FROM (SELECT xname FROM authorize ORDER BY rowid);"), "author,version,create\n");
}

TEST_F(HistoryDbTest, AFileThatIsNoDatabaseIsRefusedAndLeftAsItWas)
{
    CloseHistoryDb();
    const std::string junk(4096, 'x');
    // Written atomically over the closed database, so the next open meets 4096 bytes of junk and
    // nothing else.
    ASSERT_TRUE(WriteFileAtomically(DbPath(), junk));
    std::string error;
    EXPECT_FALSE(OpenHistoryDb(&error));
    EXPECT_NE(error.find("file is not a database"), std::string::npos) << error;
    EXPECT_FALSE(g_bHistoryDbOpen);
    EXPECT_FALSE(g_HistoryDb.IsOpen());
    std::string after;
    ASSERT_TRUE(ReadWholeFile(DbPath(), after));
    EXPECT_EQ(after, junk);
    // With the open refused, nothing is open, so a write fails as well.
    EXPECT_FALSE(LogRows(std::array{MakeSample(1700000000, 1, 1, 20)}));
}

TEST(ValueText, FollowsTheChannelsDecimals)
{
    const struct {
        double value;
        int decimals;
        const char* text;
    } cases[] = {{25.34, 1, "25.3"}, {25.9, 0, "25"}, {-12.5, 1, "-12.5"}, {-12.9, 0, "-12"},
                 {25.0, 2, "25.00"}, {-0.5, 0, "0"},   {1234.5678, 3, "1234.568"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FormatValueText(c.value, c.decimals), c.text) << c.value << " with " << c.decimals;
    }
}

TEST_F(HistoryDbTest, RowsAreWrittenWithTheValueText)
{
    HistorySample first = MakeSample(1700000000, 3, 1, 25.34, 1);
    HistorySample second = MakeSample(1700000000, 3, 2, -12.9, 0);
    const std::vector<HistorySample> snapshot{first, second};
    ASSERT_TRUE(LogRows(snapshot));
    ASSERT_TRUE(LogRows({}, std::array{AlarmEntry{7, second}}));
    // pv is stored as the value text read back as a real, so -12.9 at 0 decimals becomes -12.0 in
    // both history and alarm.
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT id, stime, station, deviceid, channelid, pv, typeof(pv) FROM history;"),
              "1|1700000000|1|3|1|25.3|real\n2|1700000000|1|3|2|-12.0|real\n");
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT id, stime, deviceid, channelid, type, val FROM alarm;"),
              "1|1700000000|3|2|7|-12.0\n");
}

TEST_F(HistoryDbTest, TimesBeyond32BitsAreKept)
{
    ASSERT_TRUE(LogRows(std::array{MakeSample(int64_t{5000000000}, 1, 1, 20)}));
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT stime FROM history;"), "5000000000\n");
}

TEST_F(HistoryDbTest, RowsWithoutTimeOrWhileClosedAreNotWritten)
{
    // A time of 0 counts as no time, for history rows and alarms alike.
    EXPECT_FALSE(LogRows(std::array{MakeSample(0, 1, 1, 20)}));
    EXPECT_FALSE(LogRows({}, std::array{AlarmEntry{1, MakeSample(0, 1, 1, 20)}}));
    CHistoryWriter closed;
    closed.AddHistory(std::array{MakeSample(1700000000, 1, 1, 20)});
    closed.AddAlarms(std::array{AlarmEntry{1, MakeSample(1700000000, 1, 1, 20)}});
    const RowsWritten rows = closed.CommitGroup();
    EXPECT_EQ(rows.written, 0u);
    // Both the history row and the alarm are refused, since this writer was never opened.
    EXPECT_EQ(rows.refused, 2u);
    EXPECT_EQ(rows.error, "历史数据库未打开");
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT (SELECT COUNT(*) FROM history) + (SELECT COUNT(*) FROM alarm);"), "0\n");
}

// One refused row (a constraint or trigger of the file, a row without a time) leaves the
// group's other rows written; a constraint of the table is met when the row is written, a
// trigger of the database when the rows are moved in, and told once by the fold.
TEST_F(HistoryDbTest, ARefusedRowLeavesTheRestOfItsGroup)
{
    CloseHistoryDb();
    RunSqlite3(DbPath(), "DROP TABLE history; CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, stime INTEGER, station INTEGER "
                         "DEFAULT (0), deviceid INTEGER DEFAULT (0), channelid INTEGER CHECK (channelid <> 6), pv "
                         "DOUBLE DEFAULT (0)); CREATE TRIGGER refuse BEFORE INSERT ON history WHEN "
                         "NEW.channelid = 3 BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    ASSERT_TRUE(OpenHistoryDb());
    // Traced: channel 4 has time 0 and channel 6 breaks the CHECK, so CommitGroup writes 4 rows
    // and refuses 2. Channel 3 passes the commit and is dropped by the trigger only when Fold
    // moves it in, which leaves 1, 2 and 5 and gives one notice.
    const std::vector<HistorySample> snapshot{MakeSample(1700000000, 1, 1, 20), MakeSample(1700000000, 1, 2, 21),
                                              MakeSample(1700000000, 1, 3, 22), MakeSample(0, 1, 4, 23),
                                              MakeSample(1700000000, 1, 5, 24), MakeSample(1700000000, 1, 6, 25)};
    std::vector<std::string> told;
    SetHistoryNoticeHandler([&told](const std::string& text) { told.push_back(text); });
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    writer.AddHistory(snapshot);
    const RowsWritten rows = writer.CommitGroup();
    EXPECT_EQ(rows.written, 4u);
    EXPECT_EQ(rows.refused, 2u);
    EXPECT_EQ(rows.error, "记录没有时间");
    EXPECT_TRUE(writer.Fold());
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT channelid FROM history ORDER BY id;"), "1\n2\n5\n");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "并入数据库时有 1 条历史记录被数据库拒绝，已丢弃（refused）");
    // The fold's refusal is reported only through the notice; the next commit counts none.
    EXPECT_EQ(writer.CommitGroup().refused, 0u);
    writer.Close();
    SetHistoryNoticeHandler({});
}

// A file that another program holds locked at start is named as in use after a moment, not
// after the busy time-out.
TEST_F(HistoryDbTest, AnOpenOfAFileHeldByAnotherProgramSaysItIsInUseAtOnce)
{
    CloseHistoryDb();
    CSqliteDb other;
    LockWholeDatabase(other, DbPath());
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    bool inUse = false;
    EXPECT_FALSE(OpenHistoryDb(&error, &inUse));
    // The five-second bound separates a prompt in-use answer from one that waited out the busy
    // time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_TRUE(inUse) << error;
    other.Close();
    // Preset to true to show that a successful open clears it.
    inUse = true;
    ASSERT_TRUE(OpenHistoryDb(&error, &inUse));
    std::filesystem::remove(DbPath());
    // A folder in the file's place fails the open for another reason, so inUse stays false.
    std::filesystem::create_directory(DbPath());
    CloseHistoryDb();
    EXPECT_FALSE(OpenHistoryDb(&error, &inUse));
    EXPECT_FALSE(inUse) << error;
}

std::string IndexCount(const std::string& db)
{
    // Indexes that SQLite makes itself for keys and unique columns have no sql, so they are left
    // out of the count.
    return RunSqlite3(db, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL;");
}

// A file of an earlier version: rows enough for indexes to need room, and no index.
void MakeLargeFileWithoutIndexes(const std::string& db)
{
    CloseHistoryDb();
    // 20000 rows with deviceid i % 8 and channelid i % 5, and none of the three indexes.
    RunSqlite3(db, "DROP INDEX IF EXISTS history_device_channel_time; DROP INDEX IF EXISTS alarm_device_time; "
                   "DROP INDEX IF EXISTS alarm_time; "
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                   "INSERT INTO history (stime, deviceid, channelid, pv) SELECT i, i % 8, i % 5, i FROM n;");
}

TEST_F(HistoryDbTest, TheOpenMakesNoIndexesTheWorkersTaskAddsThem)
{
    MakeLargeFileWithoutIndexes(DbPath());
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(IndexCount(DbPath()), "0\n");
    CreateHistoryIndexes();
    EXPECT_EQ(IndexCount(DbPath()), std::to_string(kHistoryIndexes.size()) + "\n");
    // A second run adds nothing.
    CreateHistoryIndexes();
    EXPECT_EQ(IndexCount(DbPath()), std::to_string(kHistoryIndexes.size()) + "\n");
}

// A file from an earlier release carries the indexes under their old names and forms: it ends
// with the new ones only, not both.
TEST_F(HistoryDbTest, TheIndexesOfAnEarlierReleaseAreReplaced)
{
    MakeLargeFileWithoutIndexes(DbPath());
    RunSqlite3(DbPath(), "CREATE INDEX history_device_channel_time ON history (deviceid, channelid, stime); "
                         "CREATE INDEX tervana_idx_history_device_channel_time ON history (deviceid, channelid, stime); "
                         "CREATE INDEX alarm_device_time ON alarm (deviceid, stime); "
                         "CREATE INDEX alarm_time ON alarm (stime);");
    ASSERT_TRUE(OpenHistoryDb());
    CreateHistoryIndexes();
    // Both old history indexes give way to one series index, and the alarm indexes take the
    // prefixed names.
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                                   "ORDER BY name;"),
              "tervana_idx_alarm_device_time\ntervana_idx_alarm_time\ntervana_idx_history_series\n");
}

// A full disk or a table that bears an index's name once failed the open; now neither touches
// it, and the indexes that cannot be made are left out.
TEST_F(HistoryDbTest, WhatStopsAnIndexDoesNotStopTheOpen)
{
    MakeLargeFileWithoutIndexes(DbPath());
    // Tables under index names: the old history name must block nothing, while the new alarm name
    // takes that one index's place.
    RunSqlite3(DbPath(), "CREATE TABLE history_device_channel_time (x); CREATE TABLE tervana_idx_alarm_time (x);");
    {
        // Writes are held to the file's present size; the open must still succeed.
        FileSizeLimit diskFull(std::filesystem::file_size(DbPath()));
        std::string error;
        ASSERT_TRUE(OpenHistoryDb(&error)) << error;
        {
            const FileSizeLimit noRoomLeft(1);  // for the database's log either
            // Inside this tighter scope every index fails, as the count below shows, yet the query
            // must still answer.
            CreateHistoryIndexes();
        }
        int64_t count = 0;
        EXPECT_TRUE(WithHistoryDb([&](CSqliteDb& db) {
            count = db.ExecScalar("SELECT COUNT(*) FROM history WHERE deviceid = 3 AND channelid = 2;");
            return true;
        }));
        // 500 comes from 20000 / 40, since i ≡ 3 mod 8 and i ≡ 2 mod 5 hold together once in every
        // 40 values of i.
        EXPECT_EQ(count, 500);
    }
    EXPECT_EQ(IndexCount(DbPath()), "0\n");
    CreateHistoryIndexes();
    // Once room is back, only the index whose name a table holds is missing.
    EXPECT_EQ(IndexCount(DbPath()), std::to_string(kHistoryIndexes.size() - 1) + "\n");
}

// A write-protected file opens for the queries; the index task leaves it as it is.
TEST_F(HistoryDbTest, TheIndexTaskLeavesAWriteProtectedFileAlone)
{
    MakeLargeFileWithoutIndexes(DbPath());
    if (!SetImmutable(DbPath(), true)) {
        GTEST_SKIP() << "the file system cannot write-protect a file for this user";
    }
    std::string error;
    const bool opened = OpenHistoryDb(&error);
    // The results are captured now and checked only after the close and the removal of the flag.
    CreateHistoryIndexes();
    const std::string indexes = IndexCount(DbPath());
    CloseHistoryDb();
    // An immutable file cannot be deleted, so the flag has to come off before the temporary folder
    // is cleared.
    ASSERT_TRUE(SetImmutable(DbPath(), false));
    EXPECT_TRUE(opened) << error;
    EXPECT_EQ(indexes, "0\n");
    // No rollback journal is left behind by the index task.
    EXPECT_FALSE(std::filesystem::exists(DbPath() + "-journal"));
}

// The owner's close leaves the file whole, in write-ahead-log mode; a folder that cannot be
// written (made immutable: read-only media, a write-protected folder) still reads it, as its
// owner and beside another program that owns it.
TEST_F(HistoryDbTest, AWriteProtectedFolderStillReadsTheClosedDatabase)
{
    ASSERT_TRUE(WriteRowsStraight(SecondOfTwoDevices(1000)));
    CloseHistoryDb();
    // No log remains after the owner's close, so its rows are in the main file.
    EXPECT_FALSE(std::filesystem::exists(DbPath() + "-wal"));
    const std::string folder = std::filesystem::path(DbPath()).parent_path().string();
    if (!SetImmutable(folder, true)) {
        GTEST_SKIP() << "the file system cannot write-protect a folder for this user";
    }
    // First as the owner, then while a separate lock on the owner file stands for another program.
    for (const bool otherOwns : {false, true}) {
        int otherLock = -1;
        if (otherOwns) {
            // The program's own hold is released first, so the blocking exclusive flock below can
            // be taken by the test.
            ReleaseHistoryDbOwnership();
            otherLock = open((DbPath() + "-owner").c_str(), O_RDONLY | O_CLOEXEC);
            EXPECT_EQ(flock(otherLock, LOCK_EX), 0);
        }
        std::string error;
        int64_t rows = -1;
        EXPECT_TRUE(OpenHistoryDb(&error)) << error;
        EXPECT_TRUE(WithHistoryDb(
            [&rows](CSqliteDb& db) {
                rows = db.ExecScalar("SELECT COUNT(*) FROM history;");
                return true;
            },
            &error))
            << error;
        CloseHistoryDb();
        close(otherLock);
        // 6 rows: the two devices times three channels written above.
        EXPECT_EQ(rows, 6) << "another program owns it: " << otherOwns;
    }
    ASSERT_TRUE(SetImmutable(folder, false));
}

}  // namespace
