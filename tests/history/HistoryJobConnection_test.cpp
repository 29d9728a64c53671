#include "history/HistoryJobConnection.h"

#include "HistoryDbFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryDbSharedRead.h"
#include "history/HistoryImport.h"
#include "history/HistoryInserts.h"
#include "history/HistoryJobs.h"
#include "history/HistoryWriter.h"

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace {

class HistoryJobConnectionTest : public HistoryDbFixture {
protected:
    // The history rows as a read on this thread sees them; -1 when it fails.
    static int64_t ReadRowCount()
    {
        int64_t rows = -1;
        WithHistoryDb([&rows](CSqliteDb& db) {
            rows = db.ExecScalar("SELECT COUNT(*) FROM history;");
            return true;
        });
        return rows;
    }

    static void Write(int64_t from, int seconds)
    {
        for (int64_t t = from; t < from + seconds; ++t) {
            ASSERT_TRUE(WriteRowsStraight(SecondOfTwoDevices(t)));
        }
    }
};

// The connection kept between a thread's reads never reads a file that another replaced: an
// import puts a file of 2 seconds in place of one of 5.
TEST_F(HistoryJobConnectionTest, AKeptConnectionReadsTheFileAnImportPutInPlace)
{
    Write(1000, 2);
    const std::string imported = m_dir.File("imported.db3");
    CopyWithOwnersRows(imported);
    Write(2000, 3);

    const HistoryJobConnection kept;
    EXPECT_EQ(ReadRowCount(), 5 * 6);
    EXPECT_EQ(ReadRowCount(), 5 * 6);
    std::string error;
    ASSERT_TRUE(ReplaceHistoryDb(imported, &error)) << error;
    EXPECT_EQ(ReadRowCount(), 2 * 6);
}

// The owner's rows not yet folded are copied for each read and the copies dropped after it:
// every read on the kept connection sees them, each once.
TEST_F(HistoryJobConnectionTest, EachReadOnAKeptConnectionSeesTheRowsNotYetFolded)
{
    Write(1000, 2);
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    const HistoryJobConnection kept;
    for (int64_t second = 2000; second < 2002; ++second) {
        writer.AddHistory(SecondOfTwoDevices(second));
        ASSERT_EQ(writer.CommitGroup().written, 6u);
        EXPECT_EQ(ReadRowCount(), (3 + second - 2000) * 6);
    }
    writer.Close();
}

// A read that failed leaves no read transaction on the kept connection: the owner's write-ahead
// log still starts over.
TEST_F(HistoryJobConnectionTest, AFailedReadHoldsNothingOpen)
{
    Write(1000, 2);
    const HistoryJobConnection kept;
    EXPECT_FALSE(WithHistoryDb([](CSqliteDb& db) -> bool {
        db.ExecScalar("SELECT COUNT(*) FROM history;");
        throw std::runtime_error("the work failed");
    }));
    Write(2000, 1);
    CSqliteStatement checkpoint = g_HistoryDb.Prepare("PRAGMA main.wal_checkpoint(TRUNCATE);");
    ASSERT_TRUE(checkpoint.Step());
    EXPECT_EQ(checkpoint.ColumnInt64(0), 0) << "the checkpoint was held up by a reader";
    EXPECT_EQ(ReadRowCount(), 3 * 6);
}

// A job thread keeps its connection while it waits for the next job; closing the database ends
// it, so the owner's close leaves the file whole, with no log beside it.
TEST_F(HistoryJobConnectionTest, TheCloseEndsTheJobThreadsAndTheirConnections)
{
    Write(1000, 2);
    int64_t rows = -1;
    StartHistoryJob([&rows](const CHistoryJob&) { rows = ReadRowCount(); })->WaitFor(std::chrono::minutes(1));
    EXPECT_EQ(rows, 2 * 6);
    CloseHistoryDb();
    EXPECT_FALSE(std::filesystem::exists(DbPath() + "-wal"));
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;"), "12\n");
}

// A reader's connection (here this thread's, as another program's) that outlives the owner's
// close keeps the log from going with it; the file alone still holds every row.
TEST_F(HistoryJobConnectionTest, TheFileAloneHoldsEveryRowWhenAReaderOutlivesTheOwnersClose)
{
    Write(1000, 2);
    const std::string alone = m_dir.File("alone.db3");
    {
        const HistoryJobConnection kept;
        EXPECT_EQ(ReadRowCount(), 2 * 6);
        CloseHistoryDb();
        std::filesystem::copy_file(DbPath(), alone);
    }
    EXPECT_EQ(RunSqlite3(alone, "SELECT COUNT(*) FROM history;"), "12\n");
}

}  // namespace
