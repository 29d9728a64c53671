// The file of recent rows against what is outside the program: damaged files, readers that
// hold the files, a second program, a kill inside a fold, and what the maintenance steps and
// the reads make of rows not folded yet.
#include "HistoryDbFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryFileSteps.h"
#include "history/HistoryImport.h"
#include "history/HistoryJobs.h"
#include "history/HistoryMaintenance.h"
#include "history/HistoryNotices.h"
#include "history/HistoryQueries.h"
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

// One second of two devices of three channels.
std::vector<HistorySample> Second(int64_t stime)
{
    std::vector<HistorySample> rows;
    for (uint32_t device = 1; device <= 2; ++device) {
        for (uint32_t channel = 1; channel <= 3; ++channel) {
            rows.push_back(MakeSample(stime, device, channel, 20 + channel));
        }
    }
    return rows;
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

// A task of the logging queue that runs `run`.
class FunctionTask final : public CHistoryTask {
public:
    explicit FunctionTask(std::function<void()> run) : m_run(std::move(run)) {}
    void Run() override { m_run(); }

private:
    std::function<void()> m_run;
};

class RecentRowsTest : public HistoryDbFixture {
protected:
    void SetUp() override
    {
        HistoryDbFixture::SetUp();
        SetHistoryNoticeHandler([this](const std::string& text) {
            std::lock_guard lock(m_noticeLock);
            m_notices.push_back(text);
        });
        std::lock_guard lock(m_noticeLock);
        m_notices.clear();  // told while no test listened
    }

    void TearDown() override
    {
        GetSQLTaskPool().Stop();
        SetHistoryNoticeHandler({});
        HistoryDbFixture::TearDown();
    }

    std::vector<std::string> Notices()
    {
        std::lock_guard lock(m_noticeLock);
        return m_notices;
    }

    int64_t HistoryCount() { return std::stoll(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;")); }

    // Rows of one series and second that are there more than once.
    std::string RowsTwice()
    {
        return RunSqlite3(DbPath(), "SELECT COUNT(*) FROM (SELECT 1 FROM history GROUP BY stime, deviceid, "
                                    "channelid HAVING COUNT(*) > 1);");
    }

    std::vector<std::string> SetAsideFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(m_dir.File("db"))) {
            const std::string name = entry.path().filename().string();
            if (name.find("-recent-damaged-") != std::string::npos && !name.ends_with("-journal")) {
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

    std::mutex m_noticeLock;
    std::vector<std::string> m_notices;
};

// ---- A file of recent rows that cannot serve ------------------------------------------------

struct DamagedFile {
    const char* name;
    void (*make)(const std::string& path);
    int64_t minSaved;  // rows of the file that must reach the database
    int64_t maxSaved;
    bool setAside;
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

void WriteReadOnlyFile(const std::string& path)
{
    WriteRecentRows(path, 60);
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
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
    if (!damage.setAside && aside.empty()) {
        EXPECT_TRUE(told.empty());  // a file this user may write after all
        return;
    }
    ASSERT_EQ(aside.size(), 1u);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(aside[0]), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("记录照常进行"), std::string::npos) << told[0];
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedRecentFile,
    ::testing::Values(DamagedFile{"Garbage", WriteGarbage, 0, 0, true},
                      DamagedFile{"CutInHalf", WriteCutFile, 1, 11999, true},
                      DamagedFile{"OtherTables", WriteOtherSchema, 0, 0, true},
                      // root writes a file of mode 0444 all the same: then it is simply used
                      DamagedFile{"ReadOnly", WriteReadOnlyFile, 60, 60, geteuid() != 0}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Readers that hold the files ------------------------------------------------------------

// A reader of the file of recent rows keeps each second's rows out: they wait in memory and go
// in with the first group after it lets go, none lost, none twice.
TEST_F(RecentRowsTest, AReaderOfTheRecentFileDelaysRowsAndLosesNone)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CSqliteDb reader;
    reader.Open(RecentRowsPath(), SQLITE_OPEN_READONLY);
    reader.ExecDml("BEGIN;");
    reader.ExecScalar("SELECT COUNT(*) FROM history;");
    for (int s = 0; s < 8; ++s) {
        writer.AddHistory(Second(kT0 + s));
        const RowsWritten rows = writer.CommitGroup();
        EXPECT_EQ(rows.written, 0u);
        EXPECT_EQ(rows.refused, 0u) << rows.error;
    }
    EXPECT_EQ(writer.WaitingRows(), 48u);
    reader.ExecDml("COMMIT;");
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

// A reader holding the database makes the fold fail; the fold is then not redone on every
// group but after a pause, so the reader costs no more writes than one try.
TEST_F(RecentRowsTest, AFailedFoldWaitsBeforeItsNextTry)
{
    CHistoryWriter writer(std::chrono::seconds(0));
    ASSERT_TRUE(writer.Open());
    for (int s = 0; s < 300; ++s) {
        writer.AddHistory(Second(kT0 + s));
    }
    ASSERT_EQ(writer.CommitGroup().written, 1800u);
    CSqliteDb reader;
    reader.Open(DbPath(), SQLITE_OPEN_READONLY);
    reader.ExecDml("BEGIN;");
    reader.ExecScalar("SELECT COUNT(*) FROM history;");

    int64_t before = ProcessWchar();
    std::string why;
    EXPECT_FALSE(writer.Fold(&why));
    const int64_t oneTry = ProcessWchar() - before;
    EXPECT_NE(why.find("暂时无法并入"), std::string::npos) << why;
    EXPECT_NE(why.find("（database is locked）"), std::string::npos) << why;
    before = ProcessWchar();
    for (int s = 0; s < 20; ++s) {
        writer.FoldWhenDue();
    }
    EXPECT_LT(ProcessWchar() - before, oneTry) << "the failed fold was redone";

    reader.ExecDml("COMMIT;");
    ASSERT_TRUE(writer.Fold());
    EXPECT_EQ(HistoryCount(), 1800);
    EXPECT_EQ(RowsTwice(), "0\n");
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
    reader.Open(DbPath(), SQLITE_OPEN_READONLY);
    reader.ExecDml("BEGIN;");
    reader.ExecScalar("SELECT COUNT(*) FROM history;");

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

// Another program owns the folder's database: this one neither opens it nor logs into nor
// folds or removes the other one's file of recent rows; once it ends, they are folded in.
TEST_F(RecentRowsTest, ASecondProgramNeitherOpensNorLogsNorFolds)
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
    EXPECT_FALSE(OpenHistoryDb(&error, &inUse));
    EXPECT_TRUE(inUse) << error;
    CHistoryWriter second;
    EXPECT_FALSE(second.Open(&error));
    EXPECT_NE(error.find("另一个程序"), std::string::npos) << error;
    EXPECT_EQ(RunSqlite3(RecentRowsPath(), "SELECT COUNT(*) FROM history;"), "7\n");
    EXPECT_EQ(HistoryCount(), 6);

    close(other);
    ASSERT_TRUE(OpenHistoryDb(&error)) << error;
    EXPECT_EQ(HistoryCount(), 13);
    EXPECT_EQ(RowsTwice(), "0\n");
}

// ---- Journal modes and kills --------------------------------------------------------------

// A database in write-ahead-log mode is turned to the rollback journal at open, so a fold is
// one transaction over both files; a kill inside a fold then leaves every row in exactly one
// of them, and no super-journal stays behind.
TEST_F(RecentRowsTest, AKillInsideAFoldOfAWalDatabaseLeavesEveryRowOnce)
{
    CloseHistoryDb();
    RunSqlite3(DbPath(), "PRAGMA journal_mode = WAL;");
    std::ofstream(DbPath() + "-mj0A1B2C3D") << "stale";
    ASSERT_TRUE(OpenHistoryDb());
    EXPECT_EQ(RunSqlite3(DbPath(), "PRAGMA journal_mode;"), "delete\n");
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
    // The fold writes its journal first: the kill comes while it runs.
    while (!fs::exists(DbPath() + "-journal") && waitpid(child, nullptr, WNOHANG) == 0) {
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
