/*
 * Tests the maintenance calls on the fixture's history database: the size text of its file, the
 * row counts of the history and alarm tables, and clearing a table. Some tests close the database
 * or remove its file first, to check that the calls then fail.
 */
#include "HistoryDbFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryInserts.h"
#include "history/HistoryMaintenance.h"

#include <array>
#include <filesystem>

namespace {

constexpr int64_t kT0 = 1700000000;

using HistoryMaintenanceTest = HistoryDbFixture;

TEST_F(HistoryMaintenanceTest, SizeTextOfTheFile)
{
    CloseHistoryDb();
    std::string size;
    // 1048576 bytes is exactly 1024 KB, so the text stays in KB; one byte more moves it to MB,
    // still with two decimals.
    std::filesystem::resize_file(DbPath(), 1048576);
    ASSERT_TRUE(GetHistoryDbSize(size));
    EXPECT_EQ(size, "1024.00KB");
    std::filesystem::resize_file(DbPath(), 1048577);
    ASSERT_TRUE(GetHistoryDbSize(size));
    EXPECT_EQ(size, "1.00MB");
    // With the file removed the call fails and empties the size text.
    std::filesystem::remove(DbPath());
    EXPECT_FALSE(GetHistoryDbSize(size));
    EXPECT_EQ(size, "");
}

TEST_F(HistoryMaintenanceTest, CountsAndClearsWhichRestartTheRowNumbers)
{
    const std::vector<HistorySample> rows{MakeSample(kT0, 1, 1, 20), MakeSample(kT0, 1, 2, 21)};
    ASSERT_TRUE(LogRows(rows));
    ASSERT_TRUE(LogRows({}, std::array{AlarmEntry{1, rows[0]}}));
    int64_t history = -1;
    int64_t alarms = -1;
    ASSERT_TRUE(CountHistoryRecords(history));
    ASSERT_TRUE(CountAlarmRecords(alarms));
    EXPECT_EQ(history, 2);
    EXPECT_EQ(alarms, 1);

    EXPECT_TRUE(ClearHistoryTable("alarm"));
    // Clearing an empty table still succeeds, and the next alarm then gets id 1, so clearing also
    // restarts the row numbers; the history rows are untouched.
    EXPECT_TRUE(ClearHistoryTable("alarm"));
    ASSERT_TRUE(LogRows({}, std::array{AlarmEntry{2, rows[1]}}));
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT id, type FROM alarm;"), "1|2\n");
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;"), "2\n");
}

TEST_F(HistoryMaintenanceTest, OnlyTheTwoLogTablesCanBeCleared)
{
    // A second statement inside the name and an empty name are both refused; the authorize table
    // below keeps its 3 rows.
    for (const char* name : {"authorize", "sqlite_sequence", "history; DROP TABLE alarm", ""}) {
        EXPECT_FALSE(ClearHistoryTable(name)) << name;
    }
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM authorize;"), "3\n");
    CloseHistoryDb();
    int64_t count = -1;
    // A failed count leaves its output at -1.
    EXPECT_FALSE(CountHistoryRecords(count));
    EXPECT_EQ(count, -1);
    EXPECT_FALSE(ClearHistoryTable("history"));
}

}  // namespace
