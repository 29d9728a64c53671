// What the status bar and a box say about rows that wait only in memory.
#include "LoggingStoreFixture.h"
#include "history/HistoryDb.h"
#include "history/RecentRows.h"
#include "history/RowsWaitingNotice.h"
#include "history/SqliteDb.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <thread>

namespace {

using namespace std::chrono_literals;

TEST(RowsWaitingNotice, SaysSoAfterTenSecondsBoxesOnceAfterAMinuteAndSaysWhenWritten)
{
    struct Step {
        size_t rows;
        std::chrono::seconds waited;
        const char* status;  // a part of the status text, or "" for none
        bool box;
    };
    const Step steps[] = {
        {120, 5s, "", false},
        {1200, 10s, "有 1200 条历史记录暂存在内存中，尚未写入数据库（被读取）", false},
        {7200, 60s, "有 7200 条", true},
        {7320, 61s, "有 7320 条", false},  // the box comes once
        {0, 0s, "已全部写入数据库", false},
        {0, 0s, "", false},
        {240, 70s, "有 240 条", true},  // a new wait brings its own box
    };
    CRowsWaitingNotice notice;
    for (const Step& step : steps) {
        const auto told = notice.Update(RowsWaiting{step.rows, step.waited, "被读取", true});
        if (*step.status == '\0') {
            EXPECT_TRUE(told.status.empty()) << step.rows << ": " << told.status;
        } else {
            EXPECT_NE(told.status.find(step.status), std::string::npos) << told.status;
        }
        EXPECT_EQ(!told.box.empty(), step.box) << step.rows;
    }
}

// A full disk's box says the rows wait and that the status bar tells when they are written:
// the status bar says so from the first second.
TEST(RowsWaitingNotice, RowsAFailureKeepsOutAreShownAtOnceAndWhenWritten)
{
    CRowsWaitingNotice notice;
    const auto told = notice.Update(RowsWaiting{120, 1s, "database or disk is full", false});
    EXPECT_NE(told.status.find("有 120 条历史记录暂存在内存中"), std::string::npos) << told.status;
    EXPECT_EQ(notice.Update(RowsWaiting{}).status, "暂存的历史记录已全部写入数据库");
}

using RowsWaitingTest = LoggingStoreFixture;

// Rows another program's write lock keeps out are counted from the first group kept out, with
// the file that is locked, until a group writes them.
TEST_F(RowsWaitingTest, TheWriterTellsHowManyRowsWaitAndWhy)
{
    CHistoryWriter writer;
    std::string why;
    ASSERT_TRUE(writer.Open(&why)) << why;
    EXPECT_EQ(writer.Waiting().rows, 0u);
    CSqliteDb reader;
    reader.Open(RecentRowsPath(), SQLITE_OPEN_READWRITE);
    reader.ExecDml("BEGIN IMMEDIATE;");
    for (int s = 0; s < 3; ++s) {
        writer.AddHistory(SecondOfTwoDevices(1700000000 + s));
        writer.CommitGroup();
    }
    const RowsWaiting waiting = writer.Waiting();
    EXPECT_EQ(waiting.rows, 18u);
    EXPECT_GT(waiting.waited, 0s);
    EXPECT_NE(waiting.reason.find(RecentRowsPath() + " 正被其他程序占用"), std::string::npos) << waiting.reason;
    EXPECT_TRUE(waiting.busy);
    reader.ExecDml("COMMIT;");
    writer.AddHistory(SecondOfTwoDevices(1700000003));
    EXPECT_EQ(writer.CommitGroup().written, 24u);
    EXPECT_EQ(writer.Waiting().rows, 0u);
}

// A lock that lasts: the open is tried again at most every 2 s however long it lasted, so the
// rows go in within 2 s of its end.
TEST_F(RowsWaitingTest, ALongLockAtTheOpenDelaysTheRowsAtMostTwoSecondsPastItsEnd)
{
    CloseHistoryDb();
    CSqliteDb other;
    LockWholeDatabase(other, DbPath());
    CHistoryWriter writer;
    EXPECT_FALSE(writer.Open());
    int64_t second = 1700000000;
    const auto lockEnds = std::chrono::steady_clock::now() + 6s;
    while (std::chrono::steady_clock::now() < lockEnds) {
        std::this_thread::sleep_for(200ms);  // the beats of a run
        writer.AddHistory(SecondOfTwoDevices(second++));
        EXPECT_EQ(writer.CommitGroup().written, 0u);
    }
    other.Close();
    const auto released = std::chrono::steady_clock::now();
    size_t written = 0;
    while (written == 0 && std::chrono::steady_clock::now() - released < 5s) {
        std::this_thread::sleep_for(200ms);
        writer.AddHistory(SecondOfTwoDevices(second++));
        written = writer.CommitGroup().written;
    }
    EXPECT_LE(std::chrono::steady_clock::now() - released, CHistoryWriter::kMaxOpenPause + 1s);
    EXPECT_EQ(written, 6u * static_cast<size_t>(second - 1700000000));
}

}  // namespace
