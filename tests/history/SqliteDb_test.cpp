/*
 * Exercises CSqliteDb and CSqliteStatement against a real database file: how errors report their
 * code and engine text, scalar and cursor reads, read-only opens, and interrupts aimed at one
 * thread. Each test gets a fresh file holding an empty table t. The two interrupt tests hand the
 * worker's thread id to the main thread through a promise, so InterruptThread names the right
 * thread. Each interrupt is later undone with ClearInterrupt.
 */
#include "TempDir.h"
#include "history/SqliteDb.h"
#include "history/SqliteException.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <future>
#include <thread>

namespace {

class SqliteDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_db.Open(m_dir.File("a.db3"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        m_db.ExecDml("CREATE TABLE t (x INTEGER);");
    }

    // Declared before m_db, so the connection is destroyed before the folder is removed.
    TempDir m_dir;
    CSqliteDb m_db;
};

TEST_F(SqliteDbTest, ErrorsCarryCodeAndEngineMessage)
{
    try {
        m_db.ExecDml("INSERT INTO missing VALUES (1);");
        FAIL() << "no error raised";
    } catch (const CSqliteException& e) {
        EXPECT_EQ(e.Code(), SQLITE_ERROR);
        // The message joins the failing call, the code in brackets (SQLITE_ERROR is 1) and the
        // engine's text.
        EXPECT_STREQ(e.what(), "sqlite3_prepare_v2[1]: no such table: missing");
    }
}

TEST_F(SqliteDbTest, ScalarQueryNeedsARow)
{
    m_db.ExecDml("INSERT INTO t VALUES (42);");
    EXPECT_EQ(m_db.ExecScalar("SELECT x FROM t;"), 42);
    // A query with no row throws rather than yielding a default value.
    EXPECT_THROW(m_db.ExecScalar("SELECT x FROM t WHERE x = 0;"), CSqliteException);
}

TEST_F(SqliteDbTest, StatementCursorReadsRowsAndNulls)
{
    m_db.ExecDml("INSERT INTO t VALUES (1), (NULL), (3);");
    CSqliteStatement rows = m_db.Prepare("SELECT x, x FROM t ORDER BY rowid;");
    std::vector<std::pair<int64_t, std::string>> read;
    while (rows.Step()) {
        read.emplace_back(rows.ColumnInt64(0), rows.ColumnText(1));
    }
    // Each row reads the same column twice: NULL reads as 0 and as an empty string.
    EXPECT_EQ(read, (std::vector<std::pair<int64_t, std::string>>{{1, "1"}, {0, ""}, {3, "3"}}));
}

TEST_F(SqliteDbTest, OpeningAMissingFileReadOnlyFailsAndCreatesNothing)
{
    CSqliteDb db;
    // Without SQLITE_OPEN_CREATE the open fails, and no file is left behind.
    EXPECT_THROW(db.Open(m_dir.File("none.db3"), SQLITE_OPEN_READONLY), CSqliteException);
    EXPECT_FALSE(db.IsOpen());
    EXPECT_FALSE(std::filesystem::exists(m_dir.File("none.db3")));
}

// A statement waiting for a file that another connection holds locked gives up when its
// thread is interrupted instead of sitting out its busy time-out.
TEST_F(SqliteDbTest, InterruptEndsAWaitForALockedFile)
{
    // The sixty-second time-out exceeds the thirty-second wait below, so only the interrupt can
    // end the insert in time.
    m_db.SetBusyTimeout(60000);
    CSqliteDb other;
    other.Open(m_dir.File("a.db3"), SQLITE_OPEN_READWRITE);
    other.ExecDml("BEGIN EXCLUSIVE;");

    std::promise<std::thread::id> inserter;
    auto insert = std::async(std::launch::async, [this, &inserter] {
        inserter.set_value(std::this_thread::get_id());
        try {
            m_db.ExecDml("INSERT INTO t VALUES (1);");
            return SQLITE_OK;
        } catch (const CSqliteException& e) {
            return e.Code();
        }
    });
    m_db.InterruptThread(inserter.get_future().get());
    ASSERT_EQ(insert.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    // An interrupted lock wait reports SQLITE_BUSY.
    EXPECT_EQ(insert.get(), SQLITE_BUSY);

    other.ExecDml("COMMIT;");
    // The interrupt lasts until cleared. The count below is 1 because the first insert failed.
    m_db.ClearInterrupt();
    m_db.ExecDml("INSERT INTO t VALUES (2);");
    EXPECT_EQ(m_db.ExecScalar("SELECT COUNT(*) FROM t;"), 1);
}

// Interrupting one thread ends its long statement; a query that another thread is reading
// on the same connection at that moment reads on to its end.
TEST_F(SqliteDbTest, InterruptEndsOnlyTheStatementsOfThatThread)
{
    m_db.ExecDml("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
                 "INSERT INTO t SELECT i FROM n;");
    CSqliteStatement reader = m_db.Prepare("SELECT x FROM t;");
    // The reader is left mid-query on this thread while the other thread is interrupted.
    ASSERT_TRUE(reader.Step());

    std::promise<std::thread::id> worker;
    auto longStatement = std::async(std::launch::async, [this, &worker] {
        worker.set_value(std::this_thread::get_id());
        try {
            m_db.ExecScalar("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) "
                          "SELECT MAX(i) FROM n;");
            return SQLITE_OK;
        } catch (const CSqliteException& e) {
            return e.Code();
        }
    });
    m_db.InterruptThread(worker.get_future().get());
    ASSERT_EQ(longStatement.wait_for(std::chrono::seconds(30)), std::future_status::ready);
    EXPECT_EQ(longStatement.get(), SQLITE_INTERRUPT);

    int rows = 1;
    while (reader.Step()) {
        ++rows;
    }
    // One row was read before the interrupt and 999 after it.
    EXPECT_EQ(rows, 1000);
    m_db.ClearInterrupt();
}

}  // namespace
