// Files of rows beside the database: rows spilled at a stop, damaged files of recent rows,
// files a kill left set aside. Each is folded in once the database takes it, never twice, and
// removed only once its rows are in.
#include "LoggingStoreFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryNotices.h"
#include "history/HistoryTasks.h"
#include "history/HistoryWriter.h"
#include "history/RecentRows.h"
#include "history/RecentRowsSalvage.h"
#include "history/SQLTaskPool.h"
#include "history/SetAsideRows.h"
#include "history/SqliteDb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <random>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int64_t kT0 = 1700000000;


class MarkerTask final : public CHistoryTask {
public:
    explicit MarkerTask(std::promise<void>& reached) : m_reached(reached) {}
    void Run() override { m_reached.set_value(); }

private:
    std::promise<void>& m_reached;
};

class SetAsideRowsTest : public LoggingStoreFixture {
protected:
    std::string Rows() { return RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;"); }

    // The pool's writer running, its index build done.
    CHistoryWriter& StartLogging()
    {
        CSQLTaskPool& pool = GetSQLTaskPool();
        pool.Start();
        std::promise<void> reached;
        pool.Enqueue(std::make_unique<MarkerTask>(reached));
        reached.get_future().wait();
        return pool.Writer();
    }

    // Another program's write lock on the file of recent rows: no commit gets in.
    static void HoldRecentFile(CSqliteDb& other)
    {
        other.Open(RecentRowsPath(), SQLITE_OPEN_READWRITE);
        other.ExecDml("BEGIN IMMEDIATE;");
    }

    // A file of `seconds` seconds of recent rows, set aside as a damaged one is; its path.
    std::string DamagedFileOf(int seconds, int64_t from = kT0)
    {
        CHistoryWriter writer;
        EXPECT_TRUE(writer.Open());
        CommitSeconds(writer, from, seconds);
        // The committed rows go from the file's log into the file, which is copied alone.
        RunSqlite3(RecentRowsPath(), "PRAGMA wal_checkpoint(TRUNCATE);");
        const std::string copy = m_dir.File("recent-copy");
        fs::copy_file(RecentRowsPath(), copy);
        writer.Close();
        RunSqlite3(DbPath(), "DELETE FROM history;");  // as if the writer never folded them
        const std::string aside = NewSetAsidePath(SetAsideKind::Damaged);
        fs::rename(copy, aside);
        return aside;
    }
};

// Rows a lock on the file of recent rows keeps out when logging stops go into a file of
// their own, told with their number and the file; the next open folds them in and removes it.
TEST_F(SetAsideRowsTest, RowsKeptOutAtAStopAreSpilledAndFoldedAtTheNextOpen)
{
    CHistoryWriter& writer = StartLogging();
    writer.AddHistory(SecondOfTwoDevices(kT0));
    ASSERT_EQ(writer.CommitGroup().written, 6u);
    CSqliteDb holder;
    HoldRecentFile(holder);
    for (int s = 1; s <= 4; ++s) {
        writer.AddHistory(SecondOfTwoDevices(kT0 + s));
        ASSERT_EQ(writer.CommitGroup().written, 0u);
    }
    GetSQLTaskPool().Stop();
    const std::vector<std::string> spilled = SetAsideFilesToFold();
    ASSERT_EQ(spilled.size(), 1u);
    EXPECT_NE(spilled[0].find("-recent-spill-"), std::string::npos) << spilled[0];
    const std::vector<std::string> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("有 24 条记录未能写入历史数据库，已保存到 " + spilled[0]), std::string::npos) << told[0];
    holder.ExecDml("COMMIT;");
    holder.Close();

    std::string error;
    ASSERT_TRUE(OpenHistoryDb(&error)) << error;
    EXPECT_EQ(Rows(), "30\n");
    EXPECT_EQ(RowsTwice(), "0\n");
    EXPECT_TRUE(SetAsideFilesToFold().empty());
}

// A file folded twice (a kill between its fold and its removal) adds nothing the second time,
// and rows the database held before the damage do not come back.
TEST_F(SetAsideRowsTest, AFileFoldedTwiceAddsEachRowOnce)
{
    const std::string aside = DamagedFileOf(10);
    const std::string copy = m_dir.File("copy");
    fs::copy_file(aside, copy);
    RunSqlite3(DbPath(), "INSERT INTO history (stime, station, deviceid, channelid, pv) VALUES (1700000000, 1, 1, "
                         "1, 21);");
    CloseHistoryDb();
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(Rows(), "60\n");
    EXPECT_FALSE(fs::exists(aside));
    fs::rename(copy, aside);
    CloseHistoryDb();
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(Rows(), "60\n");
    EXPECT_EQ(RowsTwice(), "0\n");
    EXPECT_FALSE(fs::exists(aside));
}

// A file set aside whose salvage meets a busy database (a kill after the rename, or another
// connection writing it, as an index build does) stays until a fold can take it; it is never
// counted as folded.
TEST_F(SetAsideRowsTest, AFileThatMeetsABusyDatabaseWaitsForTheNextFold)
{
    const std::string aside = DamagedFileOf(5);
    CSqliteDb other;
    other.Open(DbPath(), SQLITE_OPEN_READWRITE);
    other.ExecDml("BEGIN IMMEDIATE;");
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    EXPECT_TRUE(fs::exists(aside));
    writer.AddHistory(SecondOfTwoDevices(kT0 + 100));
    ASSERT_EQ(writer.CommitGroup().written, 6u);
    std::string why;
    EXPECT_FALSE(writer.Fold(&why));
    EXPECT_TRUE(fs::exists(aside)) << why;
    other.ExecDml("COMMIT;");
    ASSERT_TRUE(writer.Fold(&why)) << why;
    EXPECT_FALSE(fs::exists(aside));
    EXPECT_EQ(Rows(), "36\n");
}

// The file of recent rows damaged while the database is busy: the notice does not claim its
// rows are in, and they are once the database is free.
TEST_F(SetAsideRowsTest, ADamagedFileSetAsideWhileTheDatabaseIsBusyIsFoldedLater)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, kT0, 10);
    CSqliteDb other;
    other.Open(DbPath(), SQLITE_OPEN_READWRITE);
    other.ExecDml("BEGIN IMMEDIATE;");
    {
        std::fstream file(RecentRowsPath(), std::ios::in | std::ios::out | std::ios::binary);
        file << std::string(1024, 'x');
    }
    writer.AddHistory(SecondOfTwoDevices(kT0 + 10));
    EXPECT_EQ(writer.CommitGroup().written, 6u);
    const std::vector<std::string> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].find("已并入"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("数据库空闲时并入"), std::string::npos) << told[0];
    other.ExecDml("COMMIT;");
    ASSERT_TRUE(writer.Fold());
    writer.Close();
    EXPECT_EQ(Rows(), "66\n");
    EXPECT_EQ(RowsTwice(), "0\n");
    EXPECT_TRUE(SetAsideFilesToFold().empty());
}

// Callers logging at once (an import's rows while logging is off) go through the one writer:
// every row once, no healthy file set aside.
TEST_F(SetAsideRowsTest, ConcurrentLoggingCallsShareTheOneWriter)
{
    auto log = [](int64_t from) {
        for (int s = 0; s < 20; ++s) {
            EXPECT_TRUE(LogRows(SecondOfTwoDevices(from + s)));
        }
    };
    std::thread first(log, kT0);
    std::thread second(log, kT0 + 1000);
    first.join();
    second.join();
    EXPECT_EQ(Rows(), "240\n");
    EXPECT_EQ(RowsTwice(), "0\n");
    EXPECT_TRUE(SetAsideFilesToFold().empty());
    EXPECT_TRUE(Notices().empty());
}

// A child process that opens a writer (which folds what lies beside the database) and ends
// without closing it; returned once it runs, or -1.
pid_t ProcessOpeningAWriter()
{
    int ready[2];
    if (pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        (void)!write(ready[1], "x", 1);
        CHistoryWriter writer;
        writer.Open();
        _exit(2);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = child > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    return started ? child : -1;
}

// A kill at any moment of the fold of a file set aside (its read, its transaction, between its
// commit and its removal) leaves every row once after the next open, and no file behind.
TEST_F(SetAsideRowsTest, AKillDuringTheFoldOfAFileSetAsideLeavesEveryRowOnce)
{
    constexpr int kSeconds = 3000;
    const std::string master = m_dir.File("master");
    fs::rename(DamagedFileOf(kSeconds), master);
    CloseHistoryDb();
    for (int moment = 0; moment < 12; ++moment) {
        RunSqlite3(DbPath(), "DELETE FROM history;");
        const std::string aside = NewSetAsidePath(SetAsideKind::Damaged);
        fs::copy_file(master, aside);
        const pid_t child = ProcessOpeningAWriter();  // folds the file set aside
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(8 * moment));  // the moment of the kill
        kill(child, SIGKILL);
        ASSERT_EQ(waitpid(child, nullptr, 0), child);

        ASSERT_TRUE(OpenHistoryDb());
        CloseHistoryDb();
        EXPECT_EQ(Rows(), std::to_string(kSeconds * 6) + "\n") << moment;
        EXPECT_EQ(RowsTwice(), "0\n") << moment;
        EXPECT_EQ(RunSqlite3(DbPath(), "PRAGMA integrity_check;"), "ok\n") << moment;
        EXPECT_TRUE(SetAsideFilesToFold().empty()) << moment;
    }
}

// The database's folder by name: what a clean start and stop leave there, but the open
// database's write-ahead log and its index (which its close removes).
std::set<std::string> FolderListing(const std::string& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "db_qm6.db3-wal" && name != "db_qm6.db3-shm") {
            names.insert(name);
        }
    }
    return names;
}

// A kill between the removal of a folded file and of its companions leaves these alone; the
// next open removes them, and only those whose file is gone.
TEST_F(SetAsideRowsTest, CompanionsOfARemovedSetAsideFileGoAtTheNextOpen)
{
    CloseHistoryDb();
    const std::string base = DbPath() + "-recent-damaged-20261214-104106";
    const std::string kept = DbPath() + "-recent-damaged-20261214-104107";
    for (const std::string& path : {base + "-wal", base + "-shm", base + "-journal", kept, kept + "-wal"}) {
        std::ofstream(path) << "x";
    }
    ASSERT_TRUE(OpenHistoryDb());
    for (const std::string& path : {base + "-wal", base + "-shm", base + "-journal"}) {
        EXPECT_FALSE(fs::exists(path)) << path;
    }
    EXPECT_TRUE(fs::exists(kept));  // nothing could be read from it: it stays for the user, with its log
    EXPECT_TRUE(fs::exists(kept + "-wal"));
}

// A kill at any moment of the salvage at start of a damaged file of recent rows (before its
// rename, between the rename and the fold, inside the fold, before the removal) leaves every
// row once after the next open, the database sound and no file beside it that a clean run
// would not leave.
TEST_F(SetAsideRowsTest, AKillDuringTheSalvageAtStartLeavesEveryRowOnce)
{
    constexpr int kSeconds = 3000;
    constexpr int kMoments = 12;
    const std::string master = m_dir.File("damaged-master");
    {
        CHistoryWriter writer;
        ASSERT_TRUE(writer.Open());
        for (int s = 0; s < kSeconds; ++s) {
            writer.AddHistory(SecondOfTwoDevices(kT0 + s));
        }
        ASSERT_EQ(writer.CommitGroup().written, kSeconds * 6u);
        // As a kill leaves it: the rows in the file's log.
        fs::copy_file(RecentRowsPath(), master);
        fs::copy_file(RecentRowsPath() + "-wal", master + "-wal");
        writer.Close();
    }
    {
        std::fstream file(master, std::ios::in | std::ios::out | std::ios::binary);
        file << std::string(1024, 'x');
    }
    CloseHistoryDb();
    const std::string folder = fs::path(DbPath()).parent_path().string();

    // The first run is not killed: its length spreads the kills over the salvage.
    std::chrono::microseconds salvage{};
    std::set<std::string> clean;
    for (int moment = -1; moment < kMoments; ++moment) {
        RunSqlite3(DbPath(), "DELETE FROM history;");
        fs::copy_file(master, RecentRowsPath(), fs::copy_options::overwrite_existing);
        fs::copy_file(master + "-wal", RecentRowsPath() + "-wal", fs::copy_options::overwrite_existing);
        const pid_t child = ProcessOpeningAWriter();  // sets the damaged file aside and folds it
        ASSERT_GT(child, 0);
        const auto started = std::chrono::steady_clock::now();
        if (moment < 0) {
            ASSERT_EQ(waitpid(child, nullptr, 0), child);
            salvage = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
        } else {
            std::this_thread::sleep_for(salvage * moment / (kMoments - 1));  // the moment of the kill
            kill(child, SIGKILL);
            ASSERT_EQ(waitpid(child, nullptr, 0), child);
        }

        ASSERT_TRUE(OpenHistoryDb()) << moment;
        CloseHistoryDb();
        EXPECT_EQ(Rows(), std::to_string(kSeconds * 6) + "\n") << moment;
        EXPECT_EQ(RowsTwice(), "0\n") << moment;
        EXPECT_EQ(RunSqlite3(DbPath(), "PRAGMA integrity_check;"), "ok\n") << moment;
        if (moment < 0) {
            clean = FolderListing(folder);
        } else {
            EXPECT_EQ(FolderListing(folder), clean) << moment;
        }
    }
    // A clean run leaves the database and its owner's lock, nothing else.
    EXPECT_EQ(clean, (std::set<std::string>{fs::path(DbPath()).filename().string(),
                                            fs::path(DbPath()).filename().string() + "-owner"}));
}

// A database that another program owns: this program's writer refuses its rows at once with
// the reason, tries no open again and leaves no file beside that program's.
TEST_F(SetAsideRowsTest, RowsForADatabaseAnotherProgramOwnsAreRefusedNotKept)
{
    CloseHistoryDb();
    ReleaseHistoryDbOwnership();
    const int other = open((DbPath() + "-owner").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    {
        CHistoryWriter writer;
        EXPECT_FALSE(writer.Open());
        writer.AddHistory(SecondOfTwoDevices(kT0));
        const RowsWritten rows = writer.CommitGroup();
        EXPECT_EQ(rows.refused, 6u);
        EXPECT_NE(rows.error.find("另一个程序"), std::string::npos) << rows.error;
    }
    close(other);
    EXPECT_TRUE(SetAsideFilesToFold().empty());
    EXPECT_TRUE(Notices().empty());
}

// While logging waits for its writer's open (a database locked at start), a read's fold opens
// no second writer and leaves the rows waiting with logging's writer.
TEST_F(SetAsideRowsTest, AReadWhileLoggingWaitsForItsOpenLeavesTheWriterAlone)
{
    CloseHistoryDb();
    DamagedFileOf(1);  // rows beside the database for a read to fold
    CSqliteDb other;
    LockWholeDatabase(other, DbPath());
    CSQLTaskPool& pool = GetSQLTaskPool();
    pool.Start();
    CHistoryWriter& writer = pool.Writer();
    ASSERT_FALSE(writer.IsOpen());
    writer.AddHistory(SecondOfTwoDevices(kT0 + 10));
    EXPECT_EQ(writer.CommitGroup().written, 0u);
    std::string why;
    EXPECT_FALSE(pool.FoldRecentRows(&why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(writer.WaitingRows(), 6u);
    EXPECT_EQ(SetAsideFilesToFold().size(), 1u) << "rows were spilled";
    other.Close();
}

// Rows that more than kMaxWaitingRows would keep in memory go into a file of their own at once,
// told with where; memory holds none of them after.
TEST_F(SetAsideRowsTest, RowsPastTheWaitingBoundAreSpilledAtOnce)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CSqliteDb holder;
    HoldRecentFile(holder);
    writer.AddHistory(SecondOfTwoDevices(kT0));
    ASSERT_EQ(writer.CommitGroup().written, 0u);
    std::vector<HistorySample> many;
    for (int64_t s = 1; many.size() <= CHistoryWriter::kMaxWaitingRows; ++s) {
        const std::vector<HistorySample> second = SecondOfTwoDevices(kT0 + s);
        many.insert(many.end(), second.begin(), second.end());
    }
    writer.AddHistory(many);
    ASSERT_EQ(writer.CommitGroup().written, 0u);
    EXPECT_EQ(writer.WaitingRows(), 0u);
    const std::vector<std::string> spilled = SetAsideFilesToFold();
    ASSERT_EQ(spilled.size(), 1u);
    const std::vector<std::string> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("有 " + std::to_string(many.size() + 6) + " 条记录未能写入历史数据库，已保存到 " + spilled[0]),
              std::string::npos)
        << told[0];
    holder.ExecDml("COMMIT;");
    writer.Close();
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(Rows(), std::to_string(many.size() + 6) + "\n");
}

// A spill goes to the first folder that takes it: beside the database, else the user's data
// folder, else the temporary folder; the next open folds it from there and says how many rows
// files left behind brought.
struct SpillPlace {
    const char* name;
    std::vector<const char*> blocked;  // folders that refuse new files (relative to the test's)
    const char* expected;
};

class SpillFolders : public SetAsideRowsTest, public ::testing::WithParamInterface<SpillPlace> {
protected:
    void SetUp() override
    {
        SetAsideRowsTest::SetUp();
        fs::create_directories(m_dir.File("data/TervanaQM6"));
        fs::create_directories(m_dir.File("tmp"));
        setenv("XDG_DATA_HOME", m_dir.File("data").c_str(), 1);
        setenv("TMPDIR", m_dir.File("tmp").c_str(), 1);
    }
    void TearDown() override
    {
        for (const char* folder : GetParam().blocked) {
            SetImmutable(m_dir.File(folder), false);
        }
        unsetenv("XDG_DATA_HOME");
        unsetenv("TMPDIR");
        SetAsideRowsTest::TearDown();
    }
};

TEST_P(SpillFolders, ASpillGoesWhereThereIsRoomAndTheNextOpenFoldsIt)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CSqliteDb holder;
    HoldRecentFile(holder);
    for (int s = 0; s < 4; ++s) {
        writer.AddHistory(SecondOfTwoDevices(kT0 + s));
        ASSERT_EQ(writer.CommitGroup().written, 0u);
    }
    for (const char* folder : GetParam().blocked) {
        if (!SetImmutable(m_dir.File(folder), true)) {
            GTEST_SKIP() << "the file system or the user cannot make a folder immutable";
        }
    }
    writer.Close();
    for (const char* folder : GetParam().blocked) {
        SetImmutable(m_dir.File(folder), false);
    }
    holder.ExecDml("COMMIT;");
    holder.Close();
    const std::vector<std::string> spilled = SetAsideFilesToFold();
    ASSERT_EQ(spilled.size(), 1u);
    EXPECT_EQ(fs::path(spilled[0]).parent_path(), fs::path(m_dir.File(GetParam().expected))) << spilled[0];
    ASSERT_EQ(Notices().size(), 1u);
    EXPECT_NE(Notices()[0].find("已保存到 " + spilled[0]), std::string::npos) << Notices()[0];

    CloseHistoryDb();
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(Rows(), "24\n");
    EXPECT_FALSE(fs::exists(spilled[0]));
    ASSERT_EQ(Notices().size(), 2u);
    EXPECT_EQ(Notices()[1], "先前留下的 1 个记录文件中的 24 条记录已并入历史数据库，这些文件已删除。");
}

INSTANTIATE_TEST_SUITE_P(
    Places, SpillFolders,
    ::testing::Values(SpillPlace{"BesideTheDatabase", {}, "db"},
                      SpillPlace{"UserDataFolder", {"db"}, "data/TervanaQM6"},
                      SpillPlace{"TemporaryFolder", {"db", "data/TervanaQM6"}, "tmp"}),
    [](const auto& info) { return std::string(info.param.name); });

// A spill killed midway leaves a part file: the next open removes it.
TEST_F(SetAsideRowsTest, AnUnfinishedSpillIsRemovedAtTheNextOpen)
{
    const std::string part = NewSetAsidePath(SetAsideKind::Spilled) + ".part";
    std::ofstream(part) << "half";
    std::ofstream(part + "-journal") << "half";
    CloseHistoryDb();
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    EXPECT_FALSE(fs::exists(part));
    EXPECT_FALSE(fs::exists(part + "-journal"));
}

// ---- Reading damaged bytes --------------------------------------------------------------------

// A last page whose cell says its values run past the page: the salvage checks every length
// against the page before it reads (a sanitizer build sees any read past the buffer).
TEST(RecentRowsSalvage, ACellRunningPastItsPageIsSkippedUnread)
{
    constexpr size_t kPage = 1024;
    std::string page(kPage, '\0');
    page[0] = 0x0D;  // a table leaf page
    page[4] = 1;     // one cell
    // A payload of 7 bytes, row 1, whose record header (the page's last bytes) names five
    // integers and a double that the page does not hold.
    const unsigned char cell[] = {7, 1, 7, 0, 6, 6, 6, 6, 7};
    const size_t at = kPage - sizeof cell;
    page[8] = static_cast<char>(at >> 8);
    page[9] = static_cast<char>(at & 0xff);
    std::copy(std::begin(cell), std::end(cell), page.begin() + static_cast<std::ptrdiff_t>(at));
    EXPECT_TRUE(SalvageRowsFromBytes(page).empty());
}

// Rows of the free pages (deleted, or folded before the damage) and rows without a time are not
// read back.
TEST_F(SetAsideRowsTest, RowsOfFreePagesAndRowsWithoutATimeAreNotRead)
{
    const std::string table = "PRAGMA page_size = 1024; PRAGMA secure_delete = OFF; CREATE TABLE history (id INTEGER "
                              "PRIMARY KEY, stime INTEGER, station INTEGER, deviceid INTEGER, channelid INTEGER, pv "
                              "DOUBLE);";
    auto salvaged = [this](const std::string& name, const std::string& sql) {
        const std::string path = m_dir.File(name);
        RunSqlite3(path, sql);
        std::ifstream in(path, std::ios::binary);
        return SalvageRowsFromBytes(std::string{std::istreambuf_iterator<char>(in), {}});
    };
    const std::vector<SalvagedRow> kept = salvaged(
        "freed", table + "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 999) INSERT INTO "
                         "history (stime, station, deviceid, channelid, pv) SELECT 1600000000 + i, 1, 1, 1, 20.5 "
                         "FROM n; DELETE FROM history WHERE id <= 900;");
    ASSERT_EQ(kept.size(), 100u);
    EXPECT_EQ(kept.front().values[0], 1600000900);
    EXPECT_TRUE(salvaged("timeless", table + "INSERT INTO history (stime, station, deviceid, channelid, pv) VALUES "
                                             "(0, 1, 1, 2, 1), (-5, 1, 1, 3, 1);")
                    .empty());
}

// Any damage of a real file is read without a fault, and gives only rows it held.
TEST_F(SetAsideRowsTest, DamageOfAnyKindIsReadSafely)
{
    const std::string aside = DamagedFileOf(200);
    std::string bytes;
    {
        std::ifstream in(aside, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::mt19937 random(41);
    for (int round = 0; round < 300; ++round) {
        std::string damaged = bytes.substr(0, random() % bytes.size() + 1);
        for (int flips = 0; flips < 20; ++flips) {
            damaged[random() % damaged.size()] = static_cast<char>(random());
        }
        for (const SalvagedRow& row : SalvageRowsFromBytes(damaged)) {
            ASSERT_EQ(row.values.size(), row.alarm ? 6u : 5u);
        }
    }
}

// A kill at each step of a stop that spills the rows a lock kept out (the fold that meets the
// lock, the spill's file made, filled, committed, renamed): after the next start each row is
// there once (the spilled rows once the spill's file got its name: before that they died with
// the process), the database is sound and no file is left beside it.
TEST_F(SetAsideRowsTest, AKillAtAnyStepOfTheSpillAtAStopLeavesEveryRowOnce)
{
    const std::string folder = fs::path(DbPath()).parent_path().string();
    const std::set<std::string> clean = FolderListing(folder);
    constexpr int kSteps = 10;
    constexpr int kRenamedAt = 9;  // the spill's file has its name from this step on
    std::unique_ptr<CHistoryWriter> writer;
    std::unique_ptr<CSqliteDb> holder;
    auto keptOut = [&] {
        writer = std::make_unique<CHistoryWriter>();
        holder = std::make_unique<CSqliteDb>();
        if (!writer->Open()) {
            _exit(3);
        }
        writer->AddHistory(SecondOfTwoDevices(kT0));
        const bool first = writer->CommitGroup().written == 6;
        HoldRecentFile(*holder);
        for (int s = 1; s <= 4; ++s) {
            writer->AddHistory(SecondOfTwoDevices(kT0 + s));
        }
        if (!first || writer->CommitGroup().written != 0) {
            _exit(3);
        }
    };
    for (int step = 1; step <= kSteps + 1; ++step) {
        const int killAt = step <= kSteps ? step : 0;  // the last run ends on its own
        ASSERT_TRUE(RunKilledAtStep(killAt, [&] { writer->Close(); }, keptOut)) << step;
        CloseHistoryDb();
        ASSERT_TRUE(OpenHistoryDb()) << step;  // the next start
        const bool spilled = killAt == 0 || killAt >= kRenamedAt;
        EXPECT_EQ(Rows(), spilled ? "30\n" : "6\n") << step;
        EXPECT_EQ(RowsTwice(), "0\n") << step;
        EXPECT_EQ(RunSqlite3(DbPath(), "PRAGMA integrity_check;"), "ok\n") << step;
        EXPECT_EQ(FolderListing(folder), clean) << step;
        RunSqlite3(DbPath(), "DELETE FROM history;");
    }
}

}  // namespace
