// Bytes the logging writes per logged second: 15 devices of 8 channels every second on a
// database holding a day of such rows (10.4 M history rows, filled with the query indexes
// present, as a file grows in use), counted from /proc/self/io (wchar: bytes handed to write
// calls; write_bytes: bytes sent to the disk).
//
// Figure to reach: at most 100 KB per logged second (aim 30 KB), over 600 logged seconds,
// with the writer's fold interval (CHistoryWriter::kFoldInterval, 600 s) and, to show what the
// interval costs, with folds every 60 and 300 s and with one fold at the end only. The layouts
// of the file of recent rows are compared over a fold period: the program's, each with one
// choice changed (4 KB or 512-byte pages, a rollback journal emptied or kept between commits
// instead of the write-ahead log, AUTOINCREMENT), and the earliest layout.
// Anchor, side by side: each second's snapshot committed straight into `history` with its
// index, as the program once wrote it (about 1.3 MB a second). The folds' share is given per
// row folded; rss_growth_mb_over_folds is what the folds after the first leave resident (target:
// none, the fold's page cache is given back after each fold).
#include "bench/ProcessMemory.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryIndexes.h"
#include "history/HistoryInserts.h"
#include "history/HistoryWriter.h"
#include "history/RecentRows.h"
#include "history/SqliteDb.h"
#include "history/SqliteTransaction.h"
#include "model/ChartSettings.h"
#include "platform/ModuleDir.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kStart = 1700000000;
constexpr int64_t kDay = 86400;
constexpr uint32_t kDevices = 15;
constexpr uint32_t kChannels = 8;
constexpr int kLoggedSeconds = 600;

std::vector<HistorySample> Snapshot(int64_t stime)
{
    std::vector<HistorySample> rows;
    for (uint32_t d = 1; d <= kDevices; ++d) {
        for (uint32_t c = 1; c <= kChannels; ++c) {
            HistorySample s;
            s.stime = stime;
            s.station = 1;
            s.deviceId = d;
            s.channelId = c;
            s.pv = 20.0 + static_cast<double>((stime + c * 7 + d) % 300) / 10.0;
            s.decimals = 1;
            rows.push_back(s);
        }
    }
    return rows;
}

struct IoCounts {
    int64_t wchar = 0;
    int64_t writeBytes = 0;
};

IoCounts ReadIo()
{
    IoCounts io;
    std::ifstream file("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (file >> key >> value) {
        if (key == "wchar:") {
            io.wchar = value;
        } else if (key == "write_bytes:") {
            io.writeBytes = value;
        }
    }
    return io;
}

fs::path Folder()
{
    const char* dir = std::getenv("TERVANA_WRITE_COST_DIR");
    return dir ? fs::path(dir) : fs::temp_directory_path() / "tervana-write-cost";
}

// A database of a day's rows that had the indexes while it filled, made once and copied for
// each run.
fs::path DayFile()
{
    const fs::path day = Folder() / "day-indexed.db3";
    if (fs::exists(day)) {
        return day;
    }
    fs::create_directories(Folder() / "make");
    SetModuleDirOverride((Folder() / "make").string());
    ResetDatabasePathForTests();
    if (!OpenHistoryDb()) {
        std::abort();
    }
    CreateHistoryIndexes();
    WithHistoryDbWriter([](CSqliteDb& db) {
        for (int64_t hour = 0; hour < 24; ++hour) {
            CSqliteTransaction transaction(db);
            for (int64_t t = kStart + hour * 3600; t < kStart + (hour + 1) * 3600; ++t) {
                WriteHistoryRows(db, Snapshot(t));
            }
            transaction.Commit();
        }
        return true;
    });
    CloseHistoryDb();
    fs::rename(GetDatabasePath(), day);
    return day;
}

// A copy of the day's file as the program's database in a fresh folder.
class RunFolder {
public:
    RunFolder()
    {
        const fs::path day = DayFile();
        m_dir = Folder() / "run";
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "db");
        SetModuleDirOverride(m_dir.string());
        ResetDatabasePathForTests();
        fs::copy_file(day, GetDatabasePath());
        if (!OpenHistoryDb()) {
            std::abort();
        }
    }
    ~RunFolder()
    {
        CloseHistoryDb();
        fs::remove_all(m_dir);
    }

private:
    fs::path m_dir;
};

void ReportBytes(benchmark::State& state, const IoCounts& before, const IoCounts& after)
{
    state.counters["wchar_per_s"] = static_cast<double>(after.wchar - before.wchar) / kLoggedSeconds;
    state.counters["write_bytes_per_s"] = static_cast<double>(after.writeBytes - before.writeBytes) / kLoggedSeconds;
}

// The layouts of the file of recent rows that BM_WriteCostGroupedWithFold compares.
const RecentFileLayout kLayouts[] = {
    {},                           // 0: the program's (1 KB pages, a write-ahead log, no AUTOINCREMENT)
    {4096, "WAL", false},         // 1: 4 KB pages
    {512, "WAL", false},          // 2: 512-byte pages
    {1024, "TRUNCATE", false},    // 3: a rollback journal emptied per commit (the layout before)
    {1024, "PERSIST", false},     // 4: a journal kept, its header cleared per commit
    {1024, "WAL", true},          // 5: AUTOINCREMENT
    {1024, "DELETE", true},       // 6: the earliest layout
};

// The writer as logging runs it: one group a second into the file of recent rows (laid out as
// kLayouts[range(1)]), folded into the database every `foldEvery` logged seconds and once at
// the end, as a close does.
void BM_WriteCostGroupedWithFold(benchmark::State& state)
{
    const int foldEvery = static_cast<int>(state.range(0));
    SetRecentFileLayout(kLayouts[state.range(1)]);
    for (auto _ : state) {
        RunFolder folder;
        CHistoryWriter writer;
        if (!writer.Open()) {
            state.SkipWithError("writer open failed");
            return;
        }
        const IoCounts before = ReadIo();
        IoCounts folds;  // the share of the folds
        double rssAfterFirstFold = 0;
        auto fold = [&] {
            const IoCounts start = ReadIo();
            writer.Fold();
            const IoCounts end = ReadIo();
            folds.wchar += end.wchar - start.wchar;
            folds.writeBytes += end.writeBytes - start.writeBytes;
            if (rssAfterFirstFold == 0) {
                rssAfterFirstFold = RssMb();
            }
        };
        for (int second = 1; second <= kLoggedSeconds; ++second) {
            const auto rows = Snapshot(kStart + kDay + second);
            writer.AddHistory(rows);
            if (writer.CommitGroup().written != rows.size()) {
                state.SkipWithError("rows refused");
                return;
            }
            if (second % foldEvery == 0) {
                fold();
            }
        }
        fold();
        // What the folds leave in memory while logging goes on: nothing should pile up.
        state.counters["rss_growth_mb_over_folds"] = RssMb() - rssAfterFirstFold;
        writer.Close();
        // The pages that the database's write-ahead log still holds go into the file at a later
        // checkpoint: counted here.
        WithHistoryDbWriter([](CSqliteDb& db) { return db.ExecScalar("PRAGMA wal_checkpoint(TRUNCATE);") == 0; });
        ReportBytes(state, before, ReadIo());
        SetRecentFileLayout({});
        state.counters["fold_write_bytes_per_row"] =
            static_cast<double>(folds.writeBytes) / (kLoggedSeconds * kDevices * kChannels);
        state.counters["fold_wchar_per_row"] = static_cast<double>(folds.wchar) / (kLoggedSeconds * kDevices * kChannels);
    }
}
BENCHMARK(BM_WriteCostGroupedWithFold)
    ->Args({60, 0})
    ->Args({300, 0})
    ->Args({600, 0})
    ->Args({kLoggedSeconds * 10, 0})
    ->Args({600, 1})
    ->Args({600, 2})
    ->Args({600, 3})
    ->Args({600, 4})
    ->Args({600, 5})
    ->Args({600, 6})
    ->Unit(benchmark::kSecond)
    ->Iterations(1);

// The anchor: each snapshot committed into `history` and its index.
void BM_WriteCostStraightIntoHistory(benchmark::State& state)
{
    for (auto _ : state) {
        RunFolder folder;
        const IoCounts before = ReadIo();
        for (int second = 1; second <= kLoggedSeconds; ++second) {
            if (!WriteRowsStraight(Snapshot(kStart + kDay + second))) {
                state.SkipWithError("rows refused");
                return;
            }
        }
        ReportBytes(state, before, ReadIo());
    }
}
BENCHMARK(BM_WriteCostStraightIntoHistory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
