// The owner's reads against other readers of its files and against its own folds: they need
// nothing moved first, never wait for a reader, and see every logged row once.
#include "LoggingStoreFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryFileSteps.h"
#include "history/HistoryIndexes.h"
#include "history/HistoryMaintenance.h"
#include "history/HistoryQueries.h"
#include "history/HistorySchema.h"
#include "history/HistoryWriter.h"
#include "history/RecentRows.h"
#include "history/StepProbe.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr int64_t kT0 = 1700000000;

// What a second program's read holds while it lasts.
struct HeldFile {
    const char* name;
    bool database;
    bool recentRows;
};

class ReadersBesideOwner : public LoggingStoreFixture {
protected:
    int64_t HistoryCount() { return std::stoll(RunSqlite3(DbPath(), "SELECT COUNT(*) FROM history;")); }

    // What the owner's dialogs read: the devices, the channels of one, the count of rows and
    // every row of all series; each must find the 18 rows of three seconds.
    void ExpectOwnersReadsSeeEveryRow()
    {
        std::vector<int> devices;
        EXPECT_TRUE(ListHistoryDevices(devices)) << LastHistoryDbFailure();
        EXPECT_EQ(devices, (std::vector<int>{1, 2}));
        std::vector<HistoryChannel> channels;
        EXPECT_TRUE(ListHistoryChannels(2, channels)) << LastHistoryDbFailure();
        EXPECT_EQ(channels.size(), 3u);
        int64_t count = 0;
        std::string error;
        EXPECT_TRUE(CountHistoryRecords(count, &error)) << error;
        EXPECT_EQ(count, 18);
        EXPECT_EQ(ExportedRows(), 18u);
    }

    static size_t ExportedRows()
    {
        HistorySeriesList list;
        list.push_back(std::make_unique<HistorySeries>());
        size_t rows = 0;
        EXPECT_TRUE(ReadHistoryRows(list, 0, 0, 1000, [&](const HistorySeries&, int64_t, double) { ++rows; }))
            << LastHistoryDbFailure();
        return rows;
    }
};

class OwnersReadBesideAReader : public ReadersBesideOwner, public ::testing::WithParamInterface<HeldFile> {};

// Another program's read holds the database, the file of recent rows or both: the owner's
// reads and its backup find every row not yet folded without a failure, a fold goes on beside
// either reader, and the rows end up in the database once.
TEST_P(OwnersReadBesideAReader, NeedsNoFoldAndSeesEveryRow)
{
    const HeldFile& held = GetParam();
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, kT0, 3);
    CSqliteDb onDatabase;
    CSqliteDb onRecentRows;
    for (auto [hold, db, path] : {std::tuple{held.database, &onDatabase, DbPath()},
                                  std::tuple{held.recentRows, &onRecentRows, RecentRowsPath()}}) {
        if (hold) {
            db->Open(path, SQLITE_OPEN_READONLY);
            db->ExecDml("BEGIN;");
            db->ExecScalar("SELECT COUNT(*) FROM history;");
        }
    }

    ExpectOwnersReadsSeeEveryRow();
    const DatabaseStep backup = BackupHistoryDb(m_dir.File("backup.db3"));
    EXPECT_TRUE(backup.done) << backup.reason;
    std::string why;
    EXPECT_TRUE(writer.Fold(&why)) << why;
    EXPECT_EQ(writer.UnfoldedRows(), 0u);
    ExpectOwnersReadsSeeEveryRow();
    for (CSqliteDb* db : {&onDatabase, &onRecentRows}) {
        if (db->IsOpen()) {
            db->ExecDml("COMMIT;");
            db->Close();
        }
    }
    EXPECT_EQ(RunSqlite3(m_dir.File("backup.db3"), "PRAGMA journal_mode; SELECT COUNT(*) FROM history;"),
              "delete\n18\n");
    ASSERT_TRUE(writer.Fold());
    EXPECT_EQ(HistoryCount(), 18);
    EXPECT_EQ(RowsTwice(), "0\n");
}

INSTANTIATE_TEST_SUITE_P(Held, OwnersReadBesideAReader,
                         ::testing::Values(HeldFile{"Database", true, false}, HeldFile{"RecentRows", false, true},
                                           HeldFile{"Both", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- A fold between a read's two files ------------------------------------------------------

CHistoryWriter* g_foldingWriter = nullptr;

// A read whose fold comes between its copy of the rows not yet folded and its read of the
// database: each row is read once, from the database.
struct ReadAcrossAFold {
    const char* name;
    int64_t (*read)();
};

int64_t CountRead()
{
    int64_t count = -1;
    CountHistoryRecords(count);
    return count;
}

int64_t ExportRead()
{
    HistorySeriesList list;
    list.push_back(std::make_unique<HistorySeries>());
    int64_t rows = 0;
    ReadHistoryRows(list, 0, 0, 1000, [&](const HistorySeries&, int64_t, double) { ++rows; });
    return rows;
}

int64_t SelectRead()
{
    int64_t rows = -1;
    WithHistoryDb([&](CSqliteDb& db) {
        rows = db.ExecScalar("SELECT COUNT(*) FROM history;");
        return true;
    });
    return rows;
}

class FoldDuringARead : public ReadersBesideOwner, public ::testing::WithParamInterface<ReadAcrossAFold> {
protected:
    void TearDown() override
    {
        SetStepProbe(nullptr);
        g_foldingWriter = nullptr;
        ReadersBesideOwner::TearDown();
    }
};

TEST_P(FoldDuringARead, SeesEachRowOnce)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, kT0, 3);
    g_foldingWriter = &writer;
    SetStepProbe([] {
        if (g_foldingWriter) {
            EXPECT_TRUE(std::exchange(g_foldingWriter, nullptr)->Fold());
        }
    });
    EXPECT_EQ(GetParam().read(), 18);
    EXPECT_EQ(g_foldingWriter, nullptr) << "no fold came between";
    EXPECT_EQ(HistoryCount(), 18);
}

INSTANTIATE_TEST_SUITE_P(Reads, FoldDuringARead,
                         ::testing::Values(ReadAcrossAFold{"Count", CountRead}, ReadAcrossAFold{"Export", ExportRead},
                                           ReadAcrossAFold{"Select", SelectRead}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Rows the database holds already ----------------------------------------------------------

// The database took the rows of the file of recent rows and the file kept them (a kill between
// the two commits of a fold, or rows taken in from a file set aside that the writer wrote again):
// the fold adds none of them twice, and moves the rest.
TEST_F(ReadersBesideOwner, AFoldLeavesOutRowsTheDatabaseHolds)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CommitSeconds(writer, kT0, 3);
    writer.AddAlarms(std::vector<AlarmEntry>{{1, MakeSample(kT0, 1, 1, 20)}, {2, MakeSample(kT0, 1, 1, 20)}});
    ASSERT_EQ(writer.CommitGroup().written, 2u);
    RunSqlite3(DbPath(), "ATTACH " + QuotedSql(RecentRowsPath()) + " AS r; "
               "INSERT INTO history (stime, station, deviceid, channelid, pv) "
               "SELECT stime, station, deviceid, channelid, pv FROM r.history WHERE stime < " +
               std::to_string(kT0 + 2) + "; INSERT INTO alarm (stime, station, deviceid, channelid, type, val) "
               "SELECT stime, station, deviceid, channelid, type, val FROM r.alarm WHERE type = 1;");
    ASSERT_TRUE(writer.Fold());
    EXPECT_EQ(HistoryCount(), 18);
    EXPECT_EQ(RowsTwice(), "0\n");
    EXPECT_EQ(RunSqlite3(DbPath(), "SELECT type FROM alarm ORDER BY type;"), "1\n2\n");
}

// ---- A reader that never lets go ------------------------------------------------------------

// A reader holding the database while the write-ahead log has grown past its bound: folds wait
// (the rows stay in their file and are read from there), and once it lets go the next fold
// moves them and the log is cut back.
TEST_F(ReadersBesideOwner, AReaderThatNeverLetsGoStopsTheLogAtItsBound)
{
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    CSqliteDb reader;
    reader.Open(DbPath(), SQLITE_OPEN_READONLY);
    reader.ExecDml("BEGIN;");
    reader.ExecScalar("SELECT COUNT(*) FROM history;");
    ASSERT_TRUE(WithHistoryDbWriter([](CSqliteDb& db) {
        db.ExecDml("CREATE TABLE filler (x BLOB);");
        db.ExecDml("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                   std::to_string((kMaxWalBytes >> 12) + 256) + ") INSERT INTO filler SELECT zeroblob(3500) FROM n;");
        return true;
    }));
    ASSERT_GT(fs::file_size(DbPath() + "-wal"), static_cast<uintmax_t>(kMaxWalBytes));
    CommitSeconds(writer, kT0, 3);
    std::string why;
    EXPECT_FALSE(writer.Fold(&why));
    EXPECT_NE(why.find("预写日志"), std::string::npos) << why;
    EXPECT_EQ(writer.UnfoldedRows(), 18u);
    EXPECT_EQ(ExportedRows(), 18u);

    reader.ExecDml("COMMIT;");
    reader.Close();
    EXPECT_TRUE(writer.Fold(&why)) << why;
    EXPECT_LE(fs::file_size(DbPath() + "-wal"), static_cast<uintmax_t>(kWalKeptBytes));
    EXPECT_EQ(HistoryCount(), 18);
}

// ---- An export of many series ---------------------------------------------------------------

// An export of every channel reads each series from the database and from the owner's rows not
// yet folded in time order, merged by time and then list order, each through its index: SQLite
// holds a few MB whatever the rows of the span (sorting them through the view over both files
// held every series' rows of the span at once, about 1 MB per 10,000 rows).
TEST_F(ReadersBesideOwner, AnExportOfManySeriesMergesBothFilesWithoutHoldingTheirRows)
{
    constexpr int kChannels = 12;
    constexpr int kSeconds = 30000;
    RunSqlite3(DbPath(), "WITH RECURSIVE s(t) AS (SELECT 0 UNION ALL SELECT t + 1 FROM s WHERE t < " +
                             std::to_string(kSeconds - 1) + "), c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < " +
                             std::to_string(kChannels) + ") INSERT INTO history (stime, station, deviceid, channelid, pv) "
                             "SELECT " + std::to_string(kT0) + " + t, 1, 1, n, n FROM s, c ORDER BY t, n DESC;");
    CreateHistoryIndexes();
    CHistoryWriter writer;
    ASSERT_TRUE(writer.Open());
    const int64_t end = kT0 + kSeconds;
    CommitSeconds(writer, end, 2);  // not yet folded: channels 1-3 of devices 1 and 2
    HistorySeriesList list;
    for (uint32_t channel = 1; channel <= kChannels; ++channel) {
        list.push_back(std::make_unique<HistorySeries>());
        list.back()->deviceId = 1;
        list.back()->channelId = channel;
    }

    const int64_t before = sqlite3_memory_used();
    sqlite3_memory_highwater(1);
    std::vector<std::pair<int64_t, uint32_t>> rows;
    ASSERT_TRUE(ReadHistoryRows(list, 0, 0, kChannels * kSeconds + 10, [&](const HistorySeries& series, int64_t stime,
                                                                         double) {
        rows.emplace_back(stime, series.channelId);
    })) << LastHistoryDbFailure();
    EXPECT_LT(sqlite3_memory_highwater(0) - before, 4 << 20);

    ASSERT_EQ(rows.size(), static_cast<size_t>(kChannels * kSeconds + 6));
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    const std::vector<std::pair<int64_t, uint32_t>> last(rows.end() - 7, rows.end());
    EXPECT_EQ(last, (std::vector<std::pair<int64_t, uint32_t>>{
                        {end - 1, 12}, {end, 1}, {end, 2}, {end, 3}, {end + 1, 1}, {end + 1, 2}, {end + 1, 3}}));
}

}  // namespace
