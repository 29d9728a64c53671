#include "HistoryDbFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryInserts.h"
#include "history/HistoryMaintenance.h"
#include "platform/AtomicFile.h"

#include <filesystem>

namespace {

constexpr int64_t kT0 = 1700000000;

class HistoryMaintenanceTest : public HistoryDbFixture {
protected:
    // A closed copy of a fresh database of ours, changed by `sql` with the sqlite3 tool.
    std::string MakeCandidate(const std::string& name, const std::string& sql)
    {
        const std::string path = m_dir.File(name);
        std::filesystem::copy_file(DbPath(), path);
        if (!sql.empty()) {
            RunSqlite3(path, sql);
        }
        return path;
    }
};

TEST_F(HistoryMaintenanceTest, SizeTextOfTheFile)
{
    CloseHistoryDb();
    std::string size;
    std::filesystem::resize_file(DbPath(), 1048576);
    ASSERT_TRUE(GetHistoryDbSize(size));
    EXPECT_EQ(size, "1024.00KB");
    std::filesystem::resize_file(DbPath(), 1048577);
    ASSERT_TRUE(GetHistoryDbSize(size));
    EXPECT_EQ(size, "1.00MB");
    std::filesystem::remove(DbPath());
    EXPECT_FALSE(GetHistoryDbSize(size));
    EXPECT_EQ(size, "");
}

TEST_F(HistoryMaintenanceTest, CountsAndClearsWhichRestartTheRowNumbers)
{
    const std::vector<HistorySample> rows{MakeSample(kT0, 1, 1, 20), MakeSample(kT0, 1, 2, 21)};
    ASSERT_TRUE(InsertHistoryRecords(rows));
    ASSERT_TRUE(InsertAlarmRecord(1, rows[0]));
    int64_t history = -1;
    int64_t alarms = -1;
    ASSERT_TRUE(CountHistoryRecords(history));
    ASSERT_TRUE(CountAlarmRecords(alarms));
    EXPECT_EQ(history, 2);
    EXPECT_EQ(alarms, 1);

    EXPECT_TRUE(ClearHistoryTable("alarm"));
    EXPECT_TRUE(ClearHistoryTable("alarm"));
    ASSERT_TRUE(InsertAlarmRecord(2, rows[1]));
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT id, type FROM alarm;"), "1|2\n");
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;"), "2\n");
}

TEST_F(HistoryMaintenanceTest, OnlyTheTwoLogTablesCanBeCleared)
{
    for (const char* name : {"authorize", "sqlite_sequence", "history; DROP TABLE alarm", ""}) {
        EXPECT_FALSE(ClearHistoryTable(name)) << name;
    }
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM authorize;"), "3\n");
    CloseHistoryDb();
    int64_t count = -1;
    EXPECT_FALSE(CountHistoryRecords(count));
    EXPECT_EQ(count, -1);
    EXPECT_FALSE(ClearHistoryTable("history"));
}

TEST_F(HistoryMaintenanceTest, ValidationAcceptsOurFilesOnly)
{
    const struct {
        const char* name;
        const char* sql;
        bool accepted;
    } cases[] = {
        {"own.db3", "", true},
        {"upper.db3", "UPDATE authorize SET xdata = 'TVANA' WHERE xname = 'author';", true},
        {"no-alarm.db3", "DROP TABLE alarm;", false},
        {"no-authorize.db3", "DROP TABLE authorize;", false},
        {"no-author.db3", "DELETE FROM authorize WHERE xname = 'author';", false},
        {"null-author.db3", "UPDATE authorize SET xdata = NULL WHERE xname = 'author';", false},
        {"part-of-tag.db3", "UPDATE authorize SET xdata = 'tva' WHERE xname = 'author';", false},
        {"other-author.db3", "UPDATE authorize SET xdata = 'other' WHERE xname = 'author';", false},
        {"trigger.db3", "CREATE TRIGGER t AFTER INSERT ON history BEGIN DELETE FROM alarm; END;", false},
        {"view.db3", "CREATE VIEW v AS SELECT * FROM history;", false},
    };
    CloseHistoryDb();
    for (const auto& c : cases) {
        const std::string path = MakeCandidate(c.name, c.sql);
        std::string error;
        EXPECT_EQ(ValidateHistoryDbFile(path, &error), c.accepted) << c.name << ": " << error;
        EXPECT_EQ(error.empty(), c.accepted) << c.name;
    }
}

TEST_F(HistoryMaintenanceTest, ValidationRefusesAFileThatIsNoDatabaseAndCreatesNothing)
{
    const std::string junk = m_dir.File("junk.db3");
    ASSERT_TRUE(WriteFileAtomically(junk, std::string(2048, 'j')));
    std::string error;
    EXPECT_FALSE(ValidateHistoryDbFile(junk, &error));
    EXPECT_NE(error.find("file is not a database"), std::string::npos) << error;

    const std::string missing = m_dir.File("missing.db3");
    EXPECT_FALSE(ValidateHistoryDbFile(missing, &error));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

TEST_F(HistoryMaintenanceTest, ReplacePutsTheImportedFileInPlaceAndOpensIt)
{
    CloseHistoryDb();
    const std::string import = MakeCandidate("import.db3", "INSERT INTO history (stime, pv) VALUES (5, 1.5);");
    ASSERT_TRUE(OpenHistoryDb());
    ASSERT_TRUE(InsertHistoryRecord(MakeSample(kT0, 1, 1, 20)));

    std::string error;
    ASSERT_TRUE(ReplaceHistoryDb(import, &error)) << error;
    EXPECT_TRUE(g_bHistoryDbOpen);
    int64_t count = 0;
    ASSERT_TRUE(CountHistoryRecords(count));
    EXPECT_EQ(count, 1);
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT stime, pv FROM history;"), "5|1.5\n");
    EXPECT_FALSE(std::filesystem::exists(DbPath() + ".import"));
}

TEST_F(HistoryMaintenanceTest, AFailedReplaceKeepsTheDatabaseAndReopensIt)
{
    ASSERT_TRUE(InsertHistoryRecord(MakeSample(kT0, 1, 1, 20)));
    std::string error;
    EXPECT_FALSE(ReplaceHistoryDb(m_dir.File("missing.db3"), &error));
    EXPECT_NE(error.find("missing.db3"), std::string::npos) << error;
    EXPECT_TRUE(g_bHistoryDbOpen);
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT stime, pv FROM history;"), "1700000000|20.0\n");
    EXPECT_FALSE(std::filesystem::exists(DbPath() + ".import"));
    EXPECT_FALSE(ReplaceHistoryDb(""));

    const std::string junk = m_dir.File("junk.db3");
    ASSERT_TRUE(WriteFileAtomically(junk, std::string(2048, 'j')));
    EXPECT_FALSE(ReplaceHistoryDb(junk, &error));
    EXPECT_NE(error.find("junk.db3: sqlite3_prepare_v2[26]: file is not a database"), std::string::npos) << error;
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;"), "1\n");
    EXPECT_TRUE(g_bHistoryDbOpen);
}

}  // namespace
