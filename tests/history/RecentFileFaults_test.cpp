// Whatever happens to the file of recent rows while logging, logging goes on in a new file at
// the next group, the rows the writer can still read are kept, a file found in its place is
// kept aside untouched, and the user is told once.
#include "FileSizeLimit.h"
#include "LoggingStoreFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbSharedRead.h"
#include "history/HistoryWriter.h"
#include "history/RecentRows.h"
#include "history/SetAsideRows.h"
#include "history/SqliteDb.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>

namespace {

namespace fs = std::filesystem;

constexpr int64_t kT0 = 1700000000;

struct Fault {
    const char* name;
    void (*apply)(const std::string& recent, const std::string& other);
    int64_t rowsKept;        // of the 60 rows committed before the fault
    const char* keptAsideAs; // a file kept aside under this name, unfolded
    const char* told;        // what the notice says happened
};

// A database of another program, with a table of its own and one of our names.
void MakeOtherDatabase(const std::string& path)
{
    RunSqlite3(path, "CREATE TABLE notes (x TEXT); INSERT INTO notes VALUES ('keep me'); CREATE TABLE history (id "
                     "INTEGER PRIMARY KEY, stime, station, deviceid, channelid, pv); INSERT INTO history (stime, "
                     "station) VALUES ('x', 2);");
}

void Delete(const std::string& recent, const std::string&)
{
    fs::remove(recent);
}

void RenameAnotherOverIt(const std::string& recent, const std::string& other)
{
    MakeOtherDatabase(other);
    fs::rename(other, recent);
}

void OverwriteInPlace(const std::string& recent, const std::string& other)
{
    MakeOtherDatabase(other);
    std::ifstream in(other, std::ios::binary);
    std::fstream out(recent, std::ios::in | std::ios::out | std::ios::binary);
    out << in.rdbuf();
}

// The file of `folder` whose name holds `kind` (not a companion); empty when there is none.
std::string FileKeptAsideAs(const std::string& folder, const char* kind)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().string();
        if (name.find(kind) != std::string::npos && !IsCompanionPath(name)) {
            return name;
        }
    }
    return {};
}

// A fault ten seconds into a run, or right after a fold there.
class RecentFileFault : public LoggingStoreFixture, public ::testing::WithParamInterface<std::tuple<Fault, bool>> {
protected:
    int64_t Count(const std::string& sql) { return std::stoll(RunSqlite3(DbPath(), sql)); }
};

using DamageBeforeAFold = LoggingStoreFixture;

TEST_P(RecentFileFault, LoggingGoesOnAndKeepsWhatItHolds)
{
    const auto& [fault, foldFirst] = GetParam();
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    for (int s = 0; s < 20; ++s) {
        if (s == 10) {
            if (foldFirst) {
                ASSERT_TRUE(writer.Fold());
            }
            fault.apply(RecentRowsPath(), m_dir.File("other.db"));
        }
        writer.AddHistory(SecondOfTwoDevices(kT0 + s));
        const RowsWritten rows = writer.CommitGroup();
        EXPECT_GE(rows.written, 6u) << s << ": " << rows.held << rows.error;
        EXPECT_EQ(rows.refused, 0u) << rows.error;
    }
    ASSERT_TRUE(writer.Fold());
    writer.Close();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM history;"), fault.rowsKept + 60);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM history WHERE typeof(stime) != 'integer' OR station != 1;"), 0)
        << "a row of the other file was folded";
    EXPECT_EQ(RowsTwice(), "0\n");
    const std::vector<std::string> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(fault.told), std::string::npos) << told[0];
    if (fault.keptAsideAs) {
        const std::string aside = FileKeptAsideAs(m_dir.File("db"), fault.keptAsideAs);
        ASSERT_FALSE(aside.empty());
        EXPECT_NE(told[0].find(aside), std::string::npos) << told[0];
        EXPECT_EQ(RunSqlite3(aside, "SELECT x FROM notes;"), "keep me\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RecentFileFault,
    ::testing::Combine(::testing::Values(Fault{"Deleted", Delete, 60, nullptr, "在记录时被删除或替换"},
                      Fault{"AnotherRenamedOverIt", RenameAnotherOverIt, 60, "-recent-foreign-", "在记录时被删除或替换"},
                      // What the other file overwrote is written again from memory; the file
                      // is kept as found.
                      Fault{"OverwrittenInPlace", OverwriteInPlace, 60, "-recent-foreign-", "不是本程序的记录文件"}),
                       ::testing::Bool()),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + (std::get<1>(info.param) ? "RightAfterAFold" : "TenSecondsIn");
    });

// The file damaged right before a fold: the fold sets it aside, what can be read of it goes in,
// and the next group goes into a new file.
TEST_F(DamageBeforeAFold, AFoldThatMeetsADamagedFileSetsItAside)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, kT0, 10);
    {
        std::fstream file(RecentRowsPath(), std::ios::in | std::ios::out | std::ios::binary);
        file << std::string(1024, 'x');
    }
    EXPECT_TRUE(writer.Fold());
    CommitSeconds(writer, kT0 + 10, 1);
    ASSERT_TRUE(writer.Fold());
    writer.Close();
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;"), "66\n");
    EXPECT_EQ(RowsTwice(), "0\n");
    EXPECT_EQ(Notices().size(), 1u);
}

// The file of recent rows write-protected while logging, ten seconds into a run or right after
// a fold: the next group goes into a new dated file that a second program finds through the
// lock file, the old file's rows are folded once (though it cannot be removed), the user is
// told once with both files and the cause, and after a restart every second is there once.
class WriteProtectedWhileLogging : public LoggingStoreFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(WriteProtectedWhileLogging, LoggingGoesOnInANewFileThatOtherProgramsFind)
{
    const bool foldFirst = GetParam();
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, kT0, 10);
    if (foldFirst) {
        ASSERT_TRUE(writer.Fold());
    }
    if (!SetImmutable(RecentRowsPath(), true)) {
        GTEST_SKIP() << "the file system cannot write-protect a file for this user";
    }
    std::vector<size_t> written;
    for (int s = 10; s < 20; ++s) {
        writer.AddHistory(SecondOfTwoDevices(kT0 + s));
        written.push_back(writer.CommitGroup().written);
    }
    const std::string moved = writer.RecentFilePath();
    const std::string recorded = OwnersRecentRowsPath();
    const bool folded = writer.Fold();
    CommitSeconds(writer, kT0 + 20, 5);
    int64_t seen = 0;
    std::string error;
    const bool read = ReadWithOwnersRows(
        [&](CSqliteDb& db) {
            seen = db.ExecScalar("SELECT COUNT(*) FROM history;");
            return true;
        },
        &error);
    ASSERT_TRUE(SetImmutable(RecentRowsPath(), false));
    EXPECT_EQ(written, std::vector<size_t>(10, 6u)) << "every group went in at once";
    EXPECT_NE(moved, RecentRowsPath());
    EXPECT_EQ(recorded, moved);
    EXPECT_TRUE(folded);
    EXPECT_TRUE(read) << error;
    EXPECT_EQ(seen, 150);
    const std::vector<std::string> told = Notices();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_NE(told[0].find(RecentRowsPath() + " 无法写入"), std::string::npos) << told[0];
    EXPECT_NE(told[0].find(moved), std::string::npos) << told[0];
    EXPECT_NE(told[0].find("（"), std::string::npos) << told[0];

    ASSERT_TRUE(writer.Fold());
    writer.Close();
    ASSERT_TRUE(writer.Open());
    writer.Close();
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*), COUNT(DISTINCT stime) FROM history;"), "150|25\n");
    EXPECT_EQ(RowsTwice(), "0\n");
    EXPECT_FALSE(fs::exists(RecentRowsPath()));
    EXPECT_FALSE(fs::exists(moved));
    EXPECT_EQ(RunSqlite3(DbPath(), "PRAGMA integrity_check;"), "ok\n");
}

INSTANTIATE_TEST_SUITE_P(Moments, WriteProtectedWhileLogging, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "RightAfterAFold" : "TenSecondsIn"; });

// ---- Fault on fault -------------------------------------------------------------------------

enum class FaultStep { DiskFull, Damage, Delete };

struct FaultOrder {
    const char* name;
    std::array<FaultStep, 3> steps;
};

class FaultOnFault : public LoggingStoreFixture, public ::testing::WithParamInterface<FaultOrder> {};

// A full disk, damage to the file of recent rows and its deletion, in each order, with three
// seconds logged after each; the disk stays full from its step on, then has room again: after
// the next start every second of every channel is in the database once.
TEST_P(FaultOnFault, EverySecondOnce)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    int64_t next = kT0;
    const auto logSeconds = [&](int seconds) {
        for (int s = 0; s < seconds; ++s) {
            writer.AddHistory(SecondOfTwoDevices(next++));
            writer.CommitGroup();
        }
    };
    logSeconds(5);
    std::optional<FileSizeLimit> diskFull;
    for (const FaultStep step : GetParam().steps) {
        const bool full = diskFull.has_value() || step == FaultStep::DiskFull;
        diskFull.reset();  // the damage itself is written
        if (step == FaultStep::Damage) {
            std::fstream file(RecentRowsPath(), std::ios::in | std::ios::out | std::ios::binary);
            file << std::string(1024, 'x');
        } else if (step == FaultStep::Delete) {
            fs::remove(RecentRowsPath());
        }
        if (full) {
            diskFull.emplace(1);
        }
        logSeconds(3);
    }
    diskFull.reset();
    logSeconds(3);
    writer.Fold();
    writer.Close();
    CloseHistoryDb();
    ASSERT_TRUE(OpenHistoryDb());  // the next start takes in what files hold

    const int64_t rows = (next - kT0) * 6;
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM (SELECT DISTINCT stime, deviceid, channelid FROM history);"),
              std::to_string(rows) + "\n");
    EXPECT_EQ(RowsTwice(), "0\n");
}

constexpr FaultStep kFull = FaultStep::DiskFull;
constexpr FaultStep kDamage = FaultStep::Damage;
constexpr FaultStep kDelete = FaultStep::Delete;

INSTANTIATE_TEST_SUITE_P(Orders, FaultOnFault,
                         ::testing::Values(FaultOrder{"FullDamageDelete", {kFull, kDamage, kDelete}},
                                           FaultOrder{"FullDeleteDamage", {kFull, kDelete, kDamage}},
                                           FaultOrder{"DamageFullDelete", {kDamage, kFull, kDelete}},
                                           FaultOrder{"DamageDeleteFull", {kDamage, kDelete, kFull}},
                                           FaultOrder{"DeleteFullDamage", {kDelete, kFull, kDamage}},
                                           FaultOrder{"DeleteDamageFull", {kDelete, kDamage, kFull}}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- What a killed run leaves beside the file of recent rows ---------------------------------

struct LeftBehind {
    const char* name;
    // Changes the file and the log a killed run left (its 60 rows committed into the log).
    void (*change)(const std::string& recent, const std::string& other);
    size_t notices;
    const char* keptAsideAs;  // a file kept aside under this name, unfolded
};

void AsLeft(const std::string&, const std::string&) {}

void GarbageIn(const std::string& path)
{
    std::string garbage(40000, '\0');
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<char>((i * 7919 + 13) % 251);
    }
    std::ofstream(path, std::ios::binary | std::ios::trunc) << garbage;
}

void GarbageInTheLogsIndex(const std::string& recent, const std::string&)
{
    GarbageIn(recent + "-shm");
}

void GarbageInTheFile(const std::string& recent, const std::string&)
{
    GarbageIn(recent);
}

// Another program's database copied where the file was, the killed run's log still beside it.
void AnotherDatabaseBesideTheLog(const std::string& recent, const std::string& other)
{
    MakeOtherDatabase(other);
    fs::rename(other, recent);
}

class LeftByAKill : public LoggingStoreFixture, public ::testing::WithParamInterface<LeftBehind> {};

// The rows a killed run committed wait in the log of the file of recent rows: the next run
// folds every one of them once, whatever happened to the file, the log or its index, keeps a
// database of another program found in the file's place untouched (never reading the log into
// it) and logs on.
TEST_P(LeftByAKill, EveryRowOfTheLogIsFoldedOnce)
{
    const LeftBehind& left = GetParam();
    const std::string killed = m_dir.File("killed");
    {
        CHistoryWriter writer;
        ASSERT_TRUE(writer.Open());
        CommitSeconds(writer, kT0, 10);
        ASSERT_GT(fs::file_size(RecentRowsPath() + "-wal"), 0u);
        for (const std::string suffix : {"", "-wal", "-shm"}) {
            fs::copy_file(RecentRowsPath() + suffix, killed + suffix);
        }
        writer.Close();
    }
    RunSqlite3(DbPath(), "DELETE FROM history;");  // as if the killed run never folded them
    for (const std::string suffix : {"", "-wal", "-shm"}) {
        fs::rename(killed + suffix, RecentRowsPath() + suffix);
    }
    left.change(RecentRowsPath(), m_dir.File("other.db"));

    CHistoryWriter writer;
    std::string why;
    ASSERT_TRUE(writer.Open(&why)) << why;
    CommitSeconds(writer, kT0 + 10, 2);
    ASSERT_TRUE(writer.Fold(&why)) << why;
    writer.Close();
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*), COUNT(DISTINCT stime) FROM history;"), "72|12\n");
    EXPECT_EQ(RowsTwice(), "0\n");
    EXPECT_EQ(Notices().size(), left.notices);
    if (left.keptAsideAs) {
        const std::string aside = FileKeptAsideAs(m_dir.File("db"), left.keptAsideAs);
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(RunSqlite3(aside, "SELECT x FROM notes;"), "keep me\n");
    }
    EXPECT_TRUE(SetAsideFilesToFold().empty());
}

INSTANTIATE_TEST_SUITE_P(Files, LeftByAKill,
                         ::testing::Values(LeftBehind{"AsLeft", AsLeft, 0, nullptr},
                                           LeftBehind{"GarbageInTheLogsIndex", GarbageInTheLogsIndex, 0, nullptr},
                                           LeftBehind{"GarbageInTheFile", GarbageInTheFile, 1, nullptr},
                                           LeftBehind{"AnotherDatabaseBesideTheLog", AnotherDatabaseBesideTheLog, 1,
                                                      "-recent-foreign-"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Garbage where the log of the file of recent rows lives: it is no log, the file's rows are
// kept and logging goes on.
TEST_F(DamageBeforeAFold, GarbageInTheLogOfAClosedFileCostsNoRow)
{
    {
        CHistoryWriter writer;
        ASSERT_TRUE(writer.Open());
        CommitSeconds(writer, kT0, 10);
        RunSqlite3(RecentRowsPath(), "PRAGMA wal_checkpoint(TRUNCATE);");
        fs::copy_file(RecentRowsPath(), m_dir.File("kept"));
        writer.Close();
    }
    RunSqlite3(DbPath(), "DELETE FROM history;");
    fs::rename(m_dir.File("kept"), RecentRowsPath());
    GarbageIn(RecentRowsPath() + "-wal");
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, kT0 + 10, 2);
    ASSERT_TRUE(writer.Fold());
    writer.Close();
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT COUNT(*), COUNT(DISTINCT stime) FROM history;"), "72|12\n");
    EXPECT_EQ(RowsTwice(), "0\n");
}

}  // namespace
