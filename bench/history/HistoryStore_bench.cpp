// Speed of the history store on a real database file in a temporary folder.
//
// Figures to reach on this machine:
//  - one snapshot of 120 channels (15 devices of 8, the most the program addresses) commits in
//    under 50 ms as one group of the logging writer;
//    anchor, measured side by side: the writer committing each row on its own;
//  - in 30 days of 64 channels at one row a minute (2,764,800 history rows, and 8 alarm rows a
//    minute), the history series of one channel for one day and the alarm query of one device
//    for one day each take under 10 ms once the logging worker has added the indexes; anchor:
//    the same statements as full scans (NOT INDEXED); also as the dialogs make them, each read
//    a history job;
//  - opening that database as an earlier version left it, without indexes, returns in under
//    50 ms on the calling thread; anchor: the same open followed by building the indexes, which
//    the open once did on the UI thread.
#include "history/AlarmQueries.h"
#include "history/HistoryDb.h"
#include "history/HistoryIndexes.h"
#include "history/HistoryJobs.h"
#include "history/HistoryInserts.h"
#include "history/HistoryQueries.h"
#include "history/HistoryWriter.h"
#include "model/ChartSettings.h"
#include "platform/ModuleDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace {

constexpr int64_t kStart = 1700000000;
constexpr int kDays = 30;
constexpr uint32_t kDevices = 8;
constexpr uint32_t kChannels = 8;
constexpr int64_t kDay = 86400;
// The day and the channel that the queries ask for.
constexpr int64_t kQueryDayStart = kStart + 15 * kDay;
constexpr uint32_t kQueryDevice = 4;
constexpr uint32_t kQueryChannel = 3;

HistorySample Sample(int64_t stime, uint32_t device, uint32_t channel)
{
    HistorySample s;
    s.stime = stime;
    s.station = 1;
    s.deviceId = device;
    s.channelId = channel;
    s.pv = 20.0 + static_cast<double>((stime / 60 + channel) % 100) / 10.0;
    s.decimals = 1;
    return s;
}

std::vector<HistorySample> Snapshot(int64_t stime, uint32_t devices)
{
    std::vector<HistorySample> rows;
    for (uint32_t d = 1; d <= devices; ++d) {
        for (uint32_t c = 1; c <= kChannels; ++c) {
            rows.push_back(Sample(stime, d, c));
        }
    }
    return rows;
}

// A fresh database in its own temporary folder.
class BenchDb {
public:
    BenchDb()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "tervana-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            std::abort();
        }
        m_dir = pattern;
        SetModuleDirOverride(m_dir);
        ResetDatabasePathForTests();
        if (!OpenHistoryDb()) {
            std::abort();
        }
    }
    ~BenchDb()
    {
        CloseHistoryDb();
        std::filesystem::remove_all(m_dir);
    }

private:
    std::string m_dir;
};

void BM_SnapshotOneTransaction(benchmark::State& state)
{
    BenchDb db;
    CHistoryWriter writer;
    if (!writer.Open()) {
        state.SkipWithError("writer not open");
        return;
    }
    const std::vector<HistorySample> rows = Snapshot(kStart, 15);
    for (auto _ : state) {
        writer.AddHistory(rows);
        benchmark::DoNotOptimize(writer.CommitGroup());
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_SnapshotOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SnapshotOneCommitPerRow(benchmark::State& state)
{
    BenchDb db;
    CHistoryWriter writer;
    if (!writer.Open()) {
        state.SkipWithError("writer not open");
        return;
    }
    const std::vector<HistorySample> rows = Snapshot(kStart, 15);
    for (auto _ : state) {
        for (const HistorySample& row : rows) {
            writer.AddHistory(std::span(&row, 1));
            benchmark::DoNotOptimize(writer.CommitGroup());
        }
    }
    state.counters["rows"] = static_cast<double>(rows.size());
}
BENCHMARK(BM_SnapshotOneCommitPerRow)->Unit(benchmark::kMillisecond)->UseRealTime();

// 30 days of one-minute snapshots of 64 channels, written a day per transaction, without
// indexes; every minute channels (m % 8) + 1 of all 8 devices are in alarm.
class LargeDb {
public:
    LargeDb()
    {
        for (int day = 0; day < kDays; ++day) {
            std::vector<HistorySample> rows;
            std::vector<AlarmEntry> alarms;
            for (int64_t t = kStart + day * kDay; t < kStart + (day + 1) * kDay; t += 60) {
                const std::vector<HistorySample> snapshot = Snapshot(t, kDevices);
                rows.insert(rows.end(), snapshot.begin(), snapshot.end());
                for (uint32_t d = 1; d <= kDevices; ++d) {
                    alarms.push_back(AlarmEntry{1 + static_cast<uint32_t>(t / 60 % 7), Sample(t, d, t / 60 % 8 + 1)});
                }
            }
            if (!WriteRowsStraight(rows, alarms)) {
                std::abort();
            }
        }
    }

private:
    BenchDb m_db;
};

LargeDb& Large()
{
    static LargeDb db;
    return db;
}

// The large database once the logging worker's first task has run.
LargeDb& LargeIndexed()
{
    static LargeDb& db = []() -> LargeDb& {
        LargeDb& large = Large();
        CreateHistoryIndexes();
        return large;
    }();
    return db;
}

void DropIndexes()
{
    for (const char* name : {"tervana_idx_history_series", "tervana_idx_alarm_device_time",
                             "tervana_idx_alarm_time"}) {
        g_HistoryDb.ExecDml(std::string("DROP INDEX IF EXISTS ") + name + ";");
    }
}

void BM_OpenLargeDbWithoutIndexes(benchmark::State& state)
{
    Large();
    for (auto _ : state) {
        CloseHistoryDb();
        if (!OpenHistoryDb()) {
            state.SkipWithError("open failed");
        }
    }
}
BENCHMARK(BM_OpenLargeDbWithoutIndexes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the open that also built the indexes before it returned.
void BM_OpenLargeDbBuildingIndexes(benchmark::State& state)
{
    Large();
    for (auto _ : state) {
        state.PauseTiming();
        DropIndexes();
        CloseHistoryDb();
        state.ResumeTiming();
        if (!OpenHistoryDb()) {
            state.SkipWithError("open failed");
        }
        CreateHistoryIndexes();
    }
    DropIndexes();
}
BENCHMARK(BM_OpenLargeDbBuildingIndexes)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_HistorySeriesOneChannelOneDay(benchmark::State& state)
{
    LargeIndexed();
    for (auto _ : state) {
        HistorySeries series;
        series.deviceId = kQueryDevice;
        series.channelId = kQueryChannel;
        if (!QueryHistorySeries(series, kQueryDayStart, kQueryDayStart + kDay - 1) || series.Count() != 1440) {
            state.SkipWithError("wrong series");
        }
    }
}
BENCHMARK(BM_HistorySeriesOneChannelOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlarmQueryOneDeviceOneDay(benchmark::State& state)
{
    LargeIndexed();
    for (auto _ : state) {
        std::vector<AlarmRecord> records;
        if (!QueryAlarmRecords(records, {AlarmCondition::Kind::Device, 0, kQueryDevice}, kQueryDayStart,
                               kQueryDayStart + kDay - 1, {}) ||
            records.size() != 1440) {
            state.SkipWithError("wrong alarm rows");
        }
    }
}
BENCHMARK(BM_AlarmQueryOneDeviceOneDay)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same reads as the history dialogs make them: each a history job, one after the other.
template <class Read>
void RunAsJobs(benchmark::State& state, Read read)
{
    LargeIndexed();
    for (auto _ : state) {
        bool right = false;
        StartHistoryJob([&](const CHistoryJob&) { right = read(); })->WaitFor(std::chrono::hours(1));
        if (!right) {
            state.SkipWithError("wrong rows");
        }
    }
}

void BM_HistorySeriesOneChannelOneDay_AsJobs(benchmark::State& state)
{
    RunAsJobs(state, [] {
        HistorySeries series;
        series.deviceId = kQueryDevice;
        series.channelId = kQueryChannel;
        return QueryHistorySeries(series, kQueryDayStart, kQueryDayStart + kDay - 1) && series.Count() == 1440;
    });
}
BENCHMARK(BM_HistorySeriesOneChannelOneDay_AsJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlarmQueryOneDeviceOneDay_AsJobs(benchmark::State& state)
{
    RunAsJobs(state, [] {
        std::vector<AlarmRecord> records;
        return QueryAlarmRecords(records, {AlarmCondition::Kind::Device, 0, kQueryDevice}, kQueryDayStart,
                                 kQueryDayStart + kDay - 1, {}) &&
               records.size() == 1440;
    });
}
BENCHMARK(BM_AlarmQueryOneDeviceOneDay_AsJobs)->Unit(benchmark::kMillisecond)->UseRealTime();

// The anchor: the same statements, forced to scan the whole table.
void RunScan(benchmark::State& state, const std::string& sql)
{
    Large();
    for (auto _ : state) {
        int64_t rows = 0;
        CSqliteStatement query = g_HistoryDb.Prepare(sql);
        while (query.Step()) {
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
}

void BM_HistorySeriesOneChannelOneDay_FullScan(benchmark::State& state)
{
    const std::string where = "station = 1 AND deviceid = " + std::to_string(kQueryDevice) +
                              " AND channelid = " + std::to_string(kQueryChannel) + " AND stime >= " +
                              std::to_string(kQueryDayStart) + " AND stime <= " +
                              std::to_string(kQueryDayStart + kDay - 1);
    RunScan(state, "SELECT COUNT(*) FROM history NOT INDEXED WHERE " + where + ";");
}
BENCHMARK(BM_HistorySeriesOneChannelOneDay_FullScan)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlarmQueryOneDeviceOneDay_FullScan(benchmark::State& state)
{
    RunScan(state, "SELECT stime, station, deviceid, channelid, type, val FROM alarm NOT INDEXED WHERE (deviceid = " +
                       std::to_string(kQueryDevice) + ") AND (stime >= " + std::to_string(kQueryDayStart) +
                       " AND stime <= " + std::to_string(kQueryDayStart + kDay - 1) + ");");
}
BENCHMARK(BM_AlarmQueryOneDeviceOneDay_FullScan)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
