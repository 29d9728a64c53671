// The file of recent rows against what is outside the program: damaged files, readers that
// hold the files, a second program, a kill inside a fold, and what the maintenance steps and
// the reads make of rows not folded yet.
#include "LoggingStoreFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryDbSharedRead.h"
#include "history/HistoryFileSteps.h"
#include "history/HistoryImport.h"
#include "history/HistoryJobs.h"
#include "history/HistoryMaintenance.h"
#include "history/HistoryNotices.h"
#include "history/HistoryQueries.h"
#include "history/HistorySchema.h"
#include "history/HistoryTasks.h"
#include "history/HistoryWriter.h"
#include "history/RecentRows.h"
#include "history/SQLTaskPool.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <thread>

namespace {

namespace fs = std::filesystem;

constexpr int64_t kT0 = 1700000000;

std::vector<HistorySample> Second(int64_t stime)
{
    return SecondOfTwoDevices(stime);
}

int64_t ProcessWchar()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == "wchar:") {
            return value;
        }
    }
    return 0;
}

// `reader` reads the file at `path` inside a transaction it keeps open.
void HoldForReading(CSqliteDb& reader, const std::string& path)
{
    reader.Open(path, SQLITE_OPEN_READONLY);
    reader.ExecDml("BEGIN;");
    reader.ExecScalar("SELECT COUNT(*) FROM history;");
}

// `other` holds the file at `path` with a write lock, as another program's transaction does: no
// commit into the file goes through until it commits.
void HoldLocked(CSqliteDb& other, const std::string& path)
{
    other.Open(path, SQLITE_OPEN_READWRITE);
    other.ExecDml("BEGIN IMMEDIATE;");
}

// A task of the logging queue that runs `run`.
class FunctionTask final : public CHistoryTask {
public:
    explicit FunctionTask(std::function<void()> run) : m_run(std::move(run)) {}
    void Run() override { m_run(); }

private:
    std::function<void()> m_run;
};

class RecentRowsTest : public LoggingStoreFixture {
protected:
    int64_t HistoryCount() { return std::stoll(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;")); }

    std::vector<std::string> SetAsideFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.File("db"))) {
            const std::string name = entry.path().filename().string();
            const bool aside = name.find("-recent-damaged-") != std::string::npos ||
                               name.find("-recent-foreign-") != std::string::npos;
            if (aside && !IsCompanionPath(name)) {
                names.push_back(entry.path().string());
            }
        }
        return names;
    }

    // The pool's writer open with `seconds` seconds committed into the file of recent rows,
    // its index build done.
    CHistoryWriter& LogSeconds(int seconds)
    {
        CSQLTaskPool& pool = GetSQLTaskPool();
        pool.Start();
        std::promise<void> marker;
        pool.Enqueue(std::make_unique<FunctionTask>([&marker] { marker.set_value(); }));
        marker.get_future().wait();
        CHistoryWriter& writer = pool.Writer();
        for (int s = 0; s < seconds; ++s) {
            writer.AddHistory(Second(kT0 + s));
            EXPECT_EQ(writer.CommitGroup().written, 6u);
        }
        return writer;
    }

};

// ---- A file of recent rows that cannot serve ------------------------------------------------

struct DamagedFile {
    const char* name;
    void (*make)(const std::string& path);
    int64_t minSaved;  // rows of the file that must reach the database
    int64_t maxSaved;
    const char* keptAs;  // the file stays set aside under this name (nothing of it was read)
    const char* says;    // what the box says of its rows
};

void WriteGarbage(const std::string& path)
{
    std::ofstream file(path, std::ios::binary);
    for (int i = 0; i < 2000; ++i) {
        file << "not a database at all ";
    }
}

void WriteRecentRows(const std::string& path, int rows)
{
    RunSqlite3(path, "PRAGMA page_size = 1024; CREATE TABLE history (id INTEGER PRIMARY KEY AUTOINCREMENT, stime "
                     "INTEGER, station INTEGER DEFAULT (0), deviceid INTEGER DEFAULT (0), channelid INTEGER DEFAULT "
                     "(0), pv DOUBLE DEFAULT (0)); WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n "
                     "WHERE i < " + std::to_string(rows - 1) + ") INSERT INTO history (stime, station, deviceid, "
                     "channelid, pv) SELECT 1600000000 + i / 6, 1, i % 2 + 1, i % 3 + 1, 20.5 FROM n;");
}

void WriteCutFile(const std::string& path)
{
    WriteRecentRows(path, 12000);
    fs::resize_file(path, fs::file_size(path) / 2);
}

void WriteOtherSchema(const std::string& path)
{
    RunSqlite3(path, "CREATE TABLE history (x TEXT); INSERT INTO history VALUES ('a');");
}

class DamagedRecentFile : public RecentRowsTest, public ::testing::WithParamInterface<DamagedFile> {};

// What can be read of the file goes into the database, the file is kept aside under a dated
// name and told once with where it is, and logging goes on with a new file.
TEST_P(DamagedRecentFile, IsSetAsideAndLoggingGoesOn)
{
    const DamagedFile& damage = GetParam();
    CloseHistoryDb();
    damage.make(RecentRowsPath());
    std::string error;
    ASSERT_TRUE(OpenHistoryDb(&error)) << error;
    const int64_t saved = HistoryCount();
    EXPECT_GE(saved, damage.minSaved);
    EXPECT_LE(saved, damage.maxSaved);

    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open(&error)) << error;
    for (int s = 0; s < 8; ++s) {
        writer.AddHistory(Second(kT0 + s));
        const RowsWritten rows = writer.CommitGroup();
        EXPECT_EQ(rows.written, 6u) << rows.error;
    }
    ASSERT_TRUE(writer.Fold());
    writer.Close();
    EXPECT_EQ(HistoryCount(), saved + 48);
    EXPECT_EQ(RowsTwice(), "0\n");

    const std::vector<std::string> aside = SetAsideFiles();
    const std::vector<std::string> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("记录照常进行"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(damage.says), std::string::npos) << told[0];
    if (!damage.keptAs) {
        EXPECT_TRUE(aside.empty());  // its rows are in: removed
        EXPECT_NE(told[0].find("该文件已删除"), std::string::npos) << told[0];
        return;
    }
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_NE(aside[0].find(damage.keptAs), std::string::npos) << aside[0];
    EXPECT_NE(told[0].find(aside[0]), std::string::npos) << told[0];
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedRecentFile,
    ::testing::Values(DamagedFile{"Garbage", WriteGarbage, 0, 0, "-recent-damaged-", "其中读不出任何记录，该文件保留未动"},
                      DamagedFile{"CutInHalf", WriteCutFile, 1, 11999, nullptr, "条记录已并入数据库，该文件已删除"},
                      DamagedFile{"OtherTables", WriteOtherSchema, 0, 0, "-recent-foreign-", "不是本程序的记录文件，未作改动"}),
    [](const auto& info) { return std::string(info.param.name); });

// A sound file of recent rows that cannot be written at the open: logging goes into a new dated
// file that the lock file names, the old file's rows are folded without being doubled, the user
// is told once with the file and the cause, and the old file goes once it can be removed.
TEST_F(RecentRowsTest, AWriteProtectedRecentFileAtTheOpenIsFoldedAndLoggingMoves)
{
    CloseHistoryDb();
    WriteRecentRows(RecentRowsPath(), 60);
    if (!SetImmutable(RecentRowsPath(), true)) {
        GTEST_SKIP() << "the file system cannot write-protect a file for this user";
    }
    CHistoryWriter writer;
    std::string error;
    const bool opened = writer.Open(&error);
    const std::string moved = writer.RecentFilePath();
    const std::string recorded = OwnersRecentRowsPath();
    CommitSeconds(writer, kT0 + 100, 2);
    const bool folded = writer.Fold();
    ASSERT_TRUE(SetImmutable(RecentRowsPath(), false));
    EXPECT_TRUE(opened) << error;
    EXPECT_TRUE(folded);
    EXPECT_NE(moved, RecentRowsPath());
    EXPECT_EQ(recorded, moved);
    const std::vector<std::string> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find("近期记录文件 " + RecentRowsPath() + " 无法写入"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(moved), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("Operation not permitted"), std::string::npos) << told[0];
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;"), "72\n");
    writer.Close();
    ASSERT_TRUE(writer.Open());  // writable again: the old file goes, the usual one serves
    EXPECT_EQ(writer.RecentFilePath(), RecentRowsPath());
    EXPECT_EQ(OwnersRecentRowsPath(), RecentRowsPath());
    writer.Close();
    EXPECT_FALSE(fs::exists(RecentRowsPath()));
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;"), "72\n");
    EXPECT_EQ(RowsTwice(), "0\n");
}

// The file of recent rows overwritten at its start while logging: it is set aside at once, the
// rows before the damage are read from its pages into the database, the user is told once,
// and the next group goes into a new file.
TEST_F(RecentRowsTest, AFileDamagedWhileLoggingIsSetAsideAndLoggingGoesOn)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    for (int s = 0; s < 20; ++s) {
        if (s == 10) {
            std::fstream file(RecentRowsPath(), std::ios::in | std::ios::out | std::ios::binary);
            file << std::string(1024, 'x');
        }
        writer.AddHistory(Second(kT0 + s));
        const RowsWritten rows = writer.CommitGroup();
        EXPECT_EQ(rows.written, 6u) << s << ": " << rows.error;
    }
    ASSERT_TRUE(writer.Fold());
    writer.Close();
    EXPECT_EQ(HistoryCount(), 120);
    EXPECT_EQ(RowsTwice(), "0\n");
    EXPECT_TRUE(SetAsideFiles().empty());  // its rows are in
    EXPECT_EQ(Notices().size(), 1u);
}

// A cut file in the program's own layout (history and alarm pages interleaved) gives back the
// rows of every intact leaf page before the cut, not only those before the first lost page of
// the table's tree.
TEST_F(RecentRowsTest, ACutFileGivesBackTheRowsOfItsIntactPages)
{
    constexpr int kSeconds = 1000;
    const std::string copy = m_dir.File("copy");
    {
        CHistoryWriter writer;
        ASSERT_TRUE(writer.Open());
        for (int s = 0; s < kSeconds; ++s) {
            const std::vector<HistorySample> second = Second(kT0 + s);
            writer.AddHistory(second);
            writer.AddAlarms(std::vector<AlarmEntry>{{1, second[0]}});
            ASSERT_EQ(writer.CommitGroup().written, 7u);
        }
        fs::copy_file(RecentRowsPath(), copy);
    }
    CloseHistoryDb();
    RunSqlite3(DbPath(), "DELETE FROM history; DELETE FROM alarm;");
    fs::resize_file(copy, fs::file_size(copy) / 2);
    fs::rename(copy, RecentRowsPath());
    ASSERT_TRUE(OpenHistoryDb());
    const int64_t rows = HistoryCount();
    EXPECT_GT(rows, kSeconds * 6 * 4 / 10);
    EXPECT_LT(rows, kSeconds * 6 * 6 / 10);
    EXPECT_GT(std::stoll(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM alarm;")), kSeconds * 4 / 10);
    EXPECT_EQ(RowsTwice(), "0\n");
}

// ---- Readers that hold the files ------------------------------------------------------------

// Another program's write lock on the file of recent rows keeps each second's rows out: they
// wait in memory and go in with the first group after it lets go, none lost, none twice.
TEST_F(RecentRowsTest, ALockOnTheRecentFileDelaysRowsAndLosesNone)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CSqliteDb holder;
    HoldLocked(holder, RecentRowsPath());
    for (int s = 0; s < 8; ++s) {
        writer.AddHistory(Second(kT0 + s));
        const RowsWritten rows = writer.CommitGroup();
        EXPECT_EQ(rows.written, 0u);
        EXPECT_EQ(rows.refused, 0u) << rows.error;
    }
    EXPECT_EQ(writer.WaitingRows(), 48u);
    holder.ExecDml("COMMIT;");
    writer.AddHistory(Second(kT0 + 8));
    EXPECT_EQ(writer.CommitGroup().written, 54u);
    ASSERT_TRUE(writer.Fold());
    writer.AddHistory(Second(kT0 + 9));
    EXPECT_EQ(writer.CommitGroup().written, 6u);
    ASSERT_TRUE(writer.Fold());  // moves only what came after the first fold
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(DISTINCT stime), MIN(stime), COUNT(*) FROM history;"),
              "10|1700000000|60\n");
    EXPECT_EQ(RowsTwice(), "0\n");
}

// A second program in the midst of a read of the file of recent rows holds up neither a commit
// nor a fold: each group goes in at once and the fold empties the file while the read goes on.
TEST_F(RecentRowsTest, AReaderOfTheRecentFileHoldsUpNoCommitNorFold)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, kT0, 1);
    CSqliteDb reader;
    HoldForReading(reader, RecentRowsPath());
    for (int s = 1; s < 8; ++s) {
        writer.AddHistory(Second(kT0 + s));
        const RowsWritten rows = writer.CommitGroup();
        EXPECT_EQ(rows.written, 6u) << s << ": " << rows.held << rows.error;
    }
    EXPECT_EQ(writer.WaitingRows(), 0u);
    std::string why;
    EXPECT_TRUE(writer.Fold(&why)) << why;
    EXPECT_EQ(reader.ExecScalar("SELECT COUNT(*) FROM history;"), 6) << "the read kept its moment";
    reader.ExecDml("COMMIT;");
    EXPECT_EQ(HistoryCount(), 48);
    EXPECT_EQ(RowsTwice(), "0\n");
}

// A reader of the file of recent rows that never lets go while the file's log has grown past
// its bound: the groups wait in memory, so the log grows no more, and go in once it lets go,
// the log cut back.
TEST_F(RecentRowsTest, AReaderOfTheRecentFileThatNeverLetsGoStopsItsLogAtTheBound)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, kT0, 1);
    CSqliteDb reader;
    HoldForReading(reader, RecentRowsPath());
    {
        // Another program's rows written and taken back: the log holds both.
        CSqliteDb other;
        other.Open(RecentRowsPath(), SQLITE_OPEN_READWRITE);
        other.ExecDml("BEGIN;");
        other.ExecDml("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      std::to_string(kMaxWalBytes / 1000 + 256) +
                      ") INSERT INTO history (stime, station, deviceid, channelid, pv) "
                      "SELECT 1600000000 + i, 1, 99, 1, zeroblob(1000) FROM n;");
        other.ExecDml("DELETE FROM history WHERE deviceid = 99;");
        other.ExecDml("COMMIT;");
    }
    ASSERT_GT(fs::file_size(RecentRowsPath() + "-wal"), static_cast<uintmax_t>(kMaxWalBytes));
    const uintmax_t held = fs::file_size(RecentRowsPath() + "-wal");
    writer.AddHistory(Second(kT0 + 1));
    EXPECT_EQ(writer.CommitGroup().written, 0u);
    EXPECT_EQ(writer.WaitingRows(), 6u);
    EXPECT_EQ(fs::file_size(RecentRowsPath() + "-wal"), held);

    reader.ExecDml("COMMIT;");
    reader.Close();
    writer.AddHistory(Second(kT0 + 2));
    EXPECT_EQ(writer.CommitGroup().written, 12u);
    EXPECT_LT(fs::file_size(RecentRowsPath() + "-wal"), static_cast<uintmax_t>(kWalKeptBytes));
    ASSERT_TRUE(writer.Fold());
    EXPECT_EQ(HistoryCount(), 18);
    EXPECT_EQ(RowsTwice(), "0\n");
}

// A write lock on the file of recent rows makes the fold fail before it writes anything, and the
// next try comes after a pause that doubles from 5 s up to a minute, not on every group.
TEST_F(RecentRowsTest, AFailedFoldWritesNothingAndWaitsLongerEachTime)
{
    CHistoryWriter writer(std::chrono::seconds(0));
    ASSERT_TRUE(writer.Open());
    for (int s = 0; s < 300; ++s) {
        writer.AddHistory(Second(kT0 + s));
    }
    ASSERT_EQ(writer.CommitGroup().written, 1800u);
    CSqliteDb holder;
    HoldLocked(holder, RecentRowsPath());

    const int64_t before = ProcessWchar();
    std::vector<int64_t> pauses;
    for (int attempt = 0; attempt < 6; ++attempt) {
        std::string why;
        EXPECT_FALSE(writer.Fold(&why));
        EXPECT_NE(why.find("暂时无法并入"), std::string::npos) << why;
        EXPECT_NE(why.find("（database is locked）"), std::string::npos) << why;
        pauses.push_back(writer.FoldPause().count());
    }
    for (int s = 0; s < 20; ++s) {
        writer.FoldWhenDue();
    }
    EXPECT_LT(ProcessWchar() - before, 4096) << "a failed fold rewrote the rows";
    EXPECT_EQ(pauses, (std::vector<int64_t>{5, 10, 20, 40, 60, 60}));

    holder.ExecDml("COMMIT;");
    ASSERT_TRUE(writer.Fold());
    EXPECT_EQ(writer.FoldPause().count(), 0);
    EXPECT_EQ(HistoryCount(), 1800);
    EXPECT_EQ(RowsTwice(), "0\n");
}

// A minute of 15 devices x 8 channels waits while a lock holds the file of recent rows (each
// group looks whether the file is free, waiting the writer's busy time): the rows cost no
// writes meanwhile, and go in whole, once, when it lets go.
TEST_F(RecentRowsTest, ABacklogWaitsInMemoryAndIsWrittenOnceTheFileIsFree)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CSqliteDb holder;
    HoldLocked(holder, RecentRowsPath());
    constexpr int kSeconds = 60;
    std::vector<HistorySample> second;
    const int64_t before = ProcessWchar();
    for (int s = 0; s < kSeconds; ++s) {
        second.clear();
        for (uint32_t device = 1; device <= 15; ++device) {
            for (uint32_t channel = 1; channel <= 8; ++channel) {
                second.push_back(MakeSample(kT0 + s, device, channel, 20.5));
            }
        }
        writer.AddHistory(second);
        const RowsWritten rows = writer.CommitGroup();
        ASSERT_EQ(rows.written + rows.refused, 0u) << rows.error;
        if (s == 0) {
            // The first group tries the file; from then on it is only looked at.
            holder.ExecScalar("SELECT COUNT(*) FROM history;");
        }
    }
    EXPECT_LT(ProcessWchar() - before, 64 * 1024) << "the backlog was written and rolled back";
    EXPECT_EQ(writer.WaitingRows(), kSeconds * 120u);
    holder.ExecDml("COMMIT;");
    writer.AddHistory(Second(kT0 + kSeconds));
    EXPECT_EQ(writer.CommitGroup().written, kSeconds * 120u + 6);
    ASSERT_TRUE(writer.Fold());
    EXPECT_EQ(HistoryCount(), kSeconds * 120 + 6);
    EXPECT_EQ(RowsTwice(), "0\n");
}

// A database that another program holds locked when logging starts costs the seconds of the
// lock, not the run: the rows wait while the open is tried again, and go in once it is free.
TEST_F(RecentRowsTest, ALockAtTheWritersOpenDelaysRowsAndLosesNone)
{
    CloseHistoryDb();
    CSqliteDb other;
    LockWholeDatabase(other, DbPath());
    CHistoryWriter writer;
    std::string error;
    EXPECT_FALSE(writer.Open(&error));
    int s = 0;
    for (; s < 3; ++s) {
        writer.AddHistory(Second(kT0 + s));
        const RowsWritten rows = writer.CommitGroup();
        EXPECT_EQ(rows.written + rows.refused, 0u) << rows.error;
        EXPECT_TRUE(rows.held.empty()) << rows.held;  // a lock that passes is not told
    }
    other.Close();
    RowsWritten rows;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (; rows.written == 0 && std::chrono::steady_clock::now() < deadline; ++s) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the beats of a run
        writer.AddHistory(Second(kT0 + s));
        rows = writer.CommitGroup();
        ASSERT_EQ(rows.refused, 0u) << rows.error;
    }
    EXPECT_EQ(rows.written, 6u * s);
    ASSERT_TRUE(writer.Fold());
    EXPECT_EQ(HistoryCount(), 6 * s);
}

// Rows a lock kept out until logging stopped get their last try from the stop.
TEST_F(RecentRowsTest, RowsWaitingAtStopAreWrittenByIt)
{
    CHistoryWriter& writer = LogSeconds(2);
    {
        CSqliteDb holder;
        HoldLocked(holder, RecentRowsPath());
        writer.AddHistory(Second(kT0 + 2));
        EXPECT_EQ(writer.CommitGroup().written, 0u);
        holder.ExecDml("COMMIT;");
    }
    GetSQLTaskPool().Stop();
    EXPECT_EQ(HistoryCount(), 18);
}

// ---- Reads and maintenance while rows wait unfolded -----------------------------------------

struct BlockedFoldStep {
    const char* name;
    // Runs the step while 18 rows wait and a reader holds the database; false with why.
    bool (*run)(const std::string& folder, std::string& why);
    // The rows `history` must hold once the reader let go and the next fold ran, by whether
    // the step said it was done.
    int64_t rowsWhenDone;
    int64_t rowsWhenRefused;
    bool saysWhy;  // the step gives its reason to the caller
    int readerLetsGoAfterMs = 0;  // 0: the reader holds on until the step returned
};

bool CountStep(const std::string&, std::string& why)
{
    int64_t count = -1;
    const bool counted = WithHistoryDb(
        [&](CSqliteDb& db) {
            count = db.ExecScalar("SELECT COUNT(*) FROM history;");
            return true;
        },
        &why);
    return counted && count == 18;  // a count of fewer rows is a wrong answer, not a refusal
}

bool ExportStep(const std::string&, std::string& why)
{
    HistorySeriesList list;
    list.push_back(std::make_unique<HistorySeries>());
    size_t rows = 0;
    return ReadHistoryRows(list, 0, 0, 1000, [&](const HistorySeries&, int64_t, double) { ++rows; }) && rows == 18;
}

bool BackupStep(const std::string& folder, std::string& why)
{
    const DatabaseStep step = BackupHistoryDb(folder + "/backup.db3");
    why = step.reason;
    if (!step.done) {
        return false;
    }
    return RunSqlite3(folder + "/backup.db3", "SELECT COUNT(*) FROM history;") == "18\n";
}

bool ResetStep(const std::string&, std::string& why)
{
    const DatabaseStep step = ResetHistoryDb();
    why = step.reason;
    return step.done;
}

bool ClearStep(const std::string&, std::string& why)
{
    return ClearHistoryTable("history", &why);
}

bool ImportStep(const std::string& folder, std::string& why)
{
    const std::string source = folder + "/import.db3";
    CSqliteDb db;
    OpenHistoryDbFile(db, source);
    db.ExecDml("INSERT INTO history (stime, deviceid, channelid, pv) VALUES (1600000000, 9, 9, 1);");
    db.Close();
    return ReplaceHistoryDb(source, &why);
}

class BlockedFold : public RecentRowsTest, public ::testing::WithParamInterface<BlockedFoldStep> {};

// Every row is there, or the step fails with a Chinese text: never "done" with rows missing,
// removed rows that come back, or an imported file that gains the old rows.
TEST_P(BlockedFold, StepSeesEveryRowOrSaysWhy)
{
    const BlockedFoldStep& step = GetParam();
    ASSERT_EQ(LogSeconds(3).UnfoldedRows(), 18u);
    CSqliteDb reader;
    HoldForReading(reader, DbPath());

    std::thread letGo;
    if (step.readerLetsGoAfterMs > 0) {
        letGo = std::thread([&reader, &step] {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.readerLetsGoAfterMs));  // the reader's hold
            reader.ExecDml("COMMIT;");
        });
    }
    std::string why;
    const bool done = step.run(m_dir.Path(), why);
    if (letGo.joinable()) {
        letGo.join();
    } else {
        reader.ExecDml("COMMIT;");
    }
    if (!done && step.saysWhy) {
        EXPECT_NE(why.find("（"), std::string::npos) << why;
        EXPECT_TRUE(why.find("无法") != std::string::npos || why.find("未") != std::string::npos) << why;
    }
    reader.Close();
    std::string foldWhy;
    ASSERT_TRUE(GetSQLTaskPool().FoldRecentRows(&foldWhy)) << foldWhy;
    EXPECT_EQ(HistoryCount(), done ? step.rowsWhenDone : step.rowsWhenRefused) << (done ? "done" : why);
    EXPECT_EQ(RowsTwice(), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Steps, BlockedFold,
                         ::testing::Values(BlockedFoldStep{"Count", CountStep, 18, 18, true},
                                           BlockedFoldStep{"Export", ExportStep, 18, 18, false},
                                           BlockedFoldStep{"Backup", BackupStep, 18, 18, true},
                                           BlockedFoldStep{"Reset", ResetStep, 0, 18, true},
                                           BlockedFoldStep{"Clear", ClearStep, 0, 18, true},
                                           BlockedFoldStep{"Import", ImportStep, 1, 18, true},
                                           // the fold gives up before the reader lets go, the step's
                                           // own wait might outlast it
                                           BlockedFoldStep{"CountWhileAReaderLetsGo", CountStep, 18, 18, true, 1000},
                                           BlockedFoldStep{"ClearWhileAReaderLetsGo", ClearStep, 0, 18, true, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

// A clear while rows wait unfolded removes them too: the next fold brings none back.
TEST_F(RecentRowsTest, AClearRemovesTheRowsNotFoldedYet)
{
    ASSERT_EQ(LogSeconds(3).UnfoldedRows(), 18u);
    ASSERT_TRUE(ClearHistoryTable("history"));
    ASSERT_TRUE(GetSQLTaskPool().FoldRecentRows());
    EXPECT_EQ(HistoryCount(), 0);
}

// ---- A second program ----------------------------------------------------------------------

// A second program's read takes the owner's rows not yet folded in a short read and lets go of
// that file: the owner's commits go on while the read lasts, and the read sees each row once.
TEST_F(RecentRowsTest, ASecondProgramsReadHoldsUpNoCommit)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, kT0, 2);
    int64_t seen = 0;
    std::vector<int> devices;
    RowsWritten during;
    std::string error;
    ASSERT_TRUE(ReadWithOwnersRows(
        [&](CSqliteDb& db) {
            seen = db.ExecScalar("SELECT COUNT(*) FROM history;");
            writer.AddHistory(Second(kT0 + 2));
            during = writer.CommitGroup();
            return true;
        },
        &error))
        << error;
    EXPECT_EQ(seen, 12);
    EXPECT_EQ(during.written, 6u) << "the owner's commit waited for the read";
}

// Another program owns the folder's database: this one reads it, with the other one's rows
// not yet folded, but neither logs into it nor folds, clears, resets or removes anything;
// once the other ends, its rows are folded in.
TEST_F(RecentRowsTest, ASecondProgramReadsWholeAndChangesNothing)
{
    {
        CHistoryWriter first;
        ASSERT_TRUE(first.Open());
        first.AddHistory(Second(kT0));
        ASSERT_EQ(first.CommitGroup().written, 6u);
    }
    CloseHistoryDb();
    ReleaseHistoryDbOwnership();
    // The other program: its lock, and its rows still in the file.
    WriteRecentRows(RecentRowsPath(), 7);
    const int other = open((DbPath() + "-owner").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);

    std::string error;
    bool inUse = false;
    EXPECT_TRUE(OpenHistoryDb(&error, &inUse));
    EXPECT_TRUE(inUse) << error;
    EXPECT_TRUE(HistoryDbIsReadOnly());
    int64_t count = 0;
    EXPECT_TRUE(CountHistoryRecords(count, &error)) << error;
    EXPECT_EQ(count, 13);
    std::vector<int> devices;
    EXPECT_TRUE(ListHistoryDevices(devices));
    EXPECT_EQ(devices, (std::vector<int>{1, 2}));
    const DatabaseStep backup = BackupHistoryDb(m_dir.File("backup.db3"));
    EXPECT_TRUE(backup.done) << backup.reason;
    EXPECT_EQ(RunSqlite3(m_dir.File("backup.db3"), "SELECT COUNT(*), MAX(id) FROM history;"), "13|13\n");

    CHistoryWriter second;
    EXPECT_FALSE(second.Open(&error));
    EXPECT_NE(error.find("另一个程序"), std::string::npos) << error;
    EXPECT_FALSE(ClearHistoryTable("history", &error));
    EXPECT_NE(error.find("另一个程序"), std::string::npos) << error;
    const DatabaseStep reset = ResetHistoryDb();
    EXPECT_FALSE(reset.done);
    EXPECT_NE(reset.reason.find("另一个程序"), std::string::npos) << reset.reason;
    CHistoryImport import(m_dir.File("backup.db3"));
    EXPECT_EQ(import.Stage().problem, ImportProblem::NotOwner);
    EXPECT_EQ(RunSqlite3(RecentRowsPath(), "SELECT COUNT(*) FROM history;"), "7\n");
    EXPECT_EQ(HistoryCount(), 6);

    close(other);
    ASSERT_TRUE(OpenHistoryDb(&error)) << error;
    EXPECT_FALSE(HistoryDbIsReadOnly());
    EXPECT_EQ(HistoryCount(), 13);
    EXPECT_EQ(RowsTwice(), "0\n");
}

// A second program's lists and queries take only what they need of the owner's unfolded rows,
// and follow that file as the owner adds rows, folds or clears them and starts again.
TEST_F(RecentRowsTest, ASecondProgramsListsAndQueriesFollowTheOwnersUnfoldedRows)
{
    CloseHistoryDb();
    ReleaseHistoryDbOwnership();
    WriteRecentRows(RecentRowsPath(), 60);  // devices 1-2, channels 1-3, six rows a second from 1600000000
    const int other = open((DbPath() + "-owner").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    std::string error;
    bool inUse = false;
    ASSERT_TRUE(OpenHistoryDb(&error, &inUse)) << error;
    ASSERT_TRUE(inUse);
    auto devices = [] {
        std::vector<int> ids;
        EXPECT_TRUE(ListHistoryDevices(ids));
        return ids;
    };
    auto owner = [&](const std::string& sql) { RunSqlite3(RecentRowsPath(), sql); };

    EXPECT_EQ(devices(), (std::vector<int>{1, 2}));
    std::vector<HistoryChannel> channels;
    ASSERT_TRUE(ListHistoryChannels(2, channels));
    EXPECT_EQ(channels, (std::vector<HistoryChannel>{{2, 1}, {2, 2}, {2, 3}}));

    owner("INSERT INTO history (stime, station, deviceid, channelid, pv) VALUES (1600000100, 1, 9, 4, 30.5);");
    EXPECT_EQ(devices(), (std::vector<int>{1, 2, 9}));
    ASSERT_TRUE(ListHistoryChannels(0, channels));
    EXPECT_EQ(channels.size(), 7u);

    HistorySeriesList list;
    list.push_back(std::make_unique<HistorySeries>());
    list[0]->deviceId = 1;
    list[0]->channelId = 1;
    std::vector<int64_t> times;
    ASSERT_TRUE(ReadHistoryRows(list, 1600000001, 1600000003, 100,
                                [&](const HistorySeries&, int64_t stime, double) { times.push_back(stime); }));
    EXPECT_EQ(times, (std::vector<int64_t>{1600000001, 1600000002, 1600000003}));

    owner("DELETE FROM history;");  // a clear
    EXPECT_EQ(devices(), std::vector<int>{});
    owner("DELETE FROM sqlite_sequence; INSERT INTO history (stime, station, deviceid, channelid, pv) VALUES "
          "(1600000200, 1, 5, 1, 20.5);");  // logging again from the first row number
    EXPECT_EQ(devices(), std::vector<int>{5});
    close(other);
}

// ---- Journal modes and kills --------------------------------------------------------------

// The owner keeps the database with a write-ahead log (a super-journal that an earlier release
// left is removed at open); a fold then commits the two files one after the other, and a kill
// inside it leaves every row once after the next open.
TEST_F(RecentRowsTest, AKillInsideAFoldOfAWalDatabaseLeavesEveryRowOnce)
{
    CloseHistoryDb();
    std::ofstream(DbPath() + "-mj0A1B2C3D") << "stale";
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(RunSqlite3(DbPath(), "PRAGMA journal_mode;"), "wal\n");
    EXPECT_FALSE(fs::exists(DbPath() + "-mj0A1B2C3D"));

    constexpr int kSeconds = 20000;
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CHistoryWriter writer;
        if (!writer.Open()) {
            _exit(1);
        }
        for (int s = 0; s < kSeconds; ++s) {
            writer.AddHistory(Second(kT0 + s));
        }
        writer.CommitGroup();
        (void)!write(ready[1], "x", 1);
        writer.Fold();
        _exit(2);  // the fold ended before the kill
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    // The fold writes the database's log first: the kill comes while it runs.
    const std::string wal = DbPath() + "-wal";
    const uintmax_t logBefore = fs::exists(wal) ? fs::file_size(wal) : 0;
    while ((!fs::exists(wal) || fs::file_size(wal) <= logBefore) && waitpid(child, nullptr, WNOHANG) == 0) {
        std::this_thread::yield();
    }
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    CloseHistoryDb();
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(HistoryCount(), kSeconds * 6);
    EXPECT_EQ(RowsTwice(), "0\n");
    for (const auto& entry : fs::directory_iterator(m_dir.File("db"))) {
        EXPECT_EQ(entry.path().filename().string().find("-mj"), std::string::npos) << entry.path();
    }
}

// A super-journal that a journal still names decides whether that journal is rolled back: the
// open keeps it, and removes only those that no journal names.
TEST_F(RecentRowsTest, ASuperJournalThatAJournalNamesIsKept)
{
    CloseHistoryDb();
    const std::string named = DbPath() + "-mjNAMED01";
    const std::string stale = DbPath() + "-mjSTALE01";
    std::ofstream(named) << "x";
    std::ofstream(stale) << "x";
    // A journal of the file of recent rows as a commit over both files leaves it: header,
    // then the super-journal's name, its length, a checksum and the magic.
    const std::string magic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    std::string journal = magic + std::string(504, '\0');
    journal += std::string("\0\0\0\x01", 4) + named;
    const uint32_t length = static_cast<uint32_t>(named.size());
    journal += std::string{static_cast<char>(length >> 24), static_cast<char>(length >> 16),
                           static_cast<char>(length >> 8), static_cast<char>(length)};
    journal += std::string(4, '\0') + magic;
    std::ofstream(DbPath() + "-recent-journal", std::ios::binary) << journal;
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_TRUE(fs::exists(named));
    EXPECT_FALSE(fs::exists(stale));
}

// ---- Jobs at close --------------------------------------------------------------------------

// A query that would run for ever is cancelled by the close, which waits for it to end.
TEST_F(RecentRowsTest, AJobRunningAtCloseIsCancelled)
{
    std::promise<void> started;
    auto job = StartHistoryJob([&started](const CHistoryJob&) {
        WithHistoryDb([&started](CSqliteDb& db) {
            CSqliteStatement endless =
                db.Prepare("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) SELECT COUNT(*) FROM n;");
            started.set_value();
            return endless.Step();
        });
    });
    started.get_future().wait();
    auto closed = std::make_shared<std::promise<void>>();
    std::thread([closed] {
        CloseHistoryDb();
        closed->set_value();
    }).detach();
    const bool closedInTime = closed->get_future().wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    job->Cancel();  // lets a close that did not cancel it end too
    EXPECT_TRUE(closedInTime) << "the close waited for a job it did not cancel";
    EXPECT_TRUE(job->WaitFor(std::chrono::seconds(10)));
}

}  // namespace
