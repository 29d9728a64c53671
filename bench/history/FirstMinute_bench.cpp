// The first minute of monitoring on a large database of an earlier release: 6.4 M history
// rows, without indexes or with the indexes under their earlier names, which the logging
// pool's index build replaces beside the writer while the beats come. 15 devices of 8 channels are online, the history beat
// comes every second; kSpeedUp runs the clock faster than real time for a quicker look.
//
// Figures to reach: every beat logged with its own second, none lost (lost = 0) and none
// doubled (duplicated = 0); a count on the shared connection, as the window runs one, waits
// at most for the index's commit, not for the whole build (max_query_wait_ms well under the
// build's time, about 6 s for the history index on this machine). indexes_made says whether the index
// build finished within the minute (3) or is left for the next start (0).
// Anchor, side by side: the snapshot and its time taken when the task runs, and written
// straight into the tables, as the original's tasks do.
#include "history/ChannelSnapshot.h"
#include "history/HistoryDb.h"
#include "history/HistoryDbAccess.h"
#include "history/HistoryInserts.h"
#include "history/SQLTaskPool.h"
#include "history/SampleClock.h"
#include "model/ChartSettings.h"
#include "model/Device.h"
#include "model/Project.h"
#include "platform/ModuleDir.h"

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

constexpr int kSpeedUp = 1;
constexpr int kBeats = 60;
constexpr uint32_t kDevices = 15;
constexpr int64_t kRowsPerBeat = kDevices * 8;

// The steady clock run kSpeedUp times as fast, with a wall clock that moves with it.
class FastTimeSource final : public ISampleTimeSource {
public:
    TimePoint Now() override { return m_start + (std::chrono::steady_clock::now() - m_start) * kSpeedUp; }
    std::chrono::system_clock::time_point WallNow() override
    {
        return m_wallStart + std::chrono::duration_cast<std::chrono::system_clock::duration>(Now() - m_start);
    }
    void WaitUntil(TimePoint deadline, std::stop_token stop) override
    {
        m_steady.WaitUntil(m_start + (deadline - m_start) / kSpeedUp, stop);
    }

private:
    CSteadyTimeSource m_steady;
    TimePoint m_start = std::chrono::steady_clock::now();
    std::chrono::system_clock::time_point m_wallStart = std::chrono::system_clock::now();
};

// The earlier release's database, made once per machine and copied for every run.
std::string LargeDatabase(bool earlierIndexes)
{
    const fs::path made = fs::temp_directory_path() /
                          (earlierIndexes ? "tervana-bench-6m-indexed.db3" : "tervana-bench-6m.db3");
    if (fs::exists(made)) {
        return made.string();
    }
    const std::string building = made.string() + ".part";
    fs::remove(building);
    CSqliteDb db;
    OpenHistoryDbFile(db, building);
    db.ExecDml("BEGIN;");
    db.ExecDml("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 6399999) "
               "INSERT INTO history (stime, station, deviceid, channelid, pv) "
               "SELECT 1600000000 + i / 168 * 60, 1, (i / 8) % 21 + 1, i % 8 + 1, 20 + (i % 100) / 10.0 FROM n;");
    db.ExecDml("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99999) "
               "INSERT INTO alarm (stime, station, deviceid, channelid, type, val) "
               "SELECT 1600000000 + i * 60, 1, i % 21 + 1, i % 8 + 1, i % 7 + 1, 30 FROM n;");
    if (earlierIndexes) {
        db.ExecDml("CREATE INDEX history_device_channel_time ON history (deviceid, channelid, stime);");
        db.ExecDml("CREATE INDEX alarm_device_time ON alarm (deviceid, stime);");
        db.ExecDml("CREATE INDEX alarm_time ON alarm (stime);");
    }
    db.ExecDml("COMMIT;");
    db.Close();
    fs::rename(building, made);
    return made.string();
}

// The original's task: values and time taken when the worker reaches it.
class SnapshotWhenRunTask final : public CHistoryTask {
public:
    explicit SnapshotWhenRunTask(ISampleTimeSource& time) : m_time(time) {}
    void Run() override
    {
        const int64_t stime = std::chrono::floor<std::chrono::seconds>(m_time.WallNow()).time_since_epoch().count();
        for (const auto& device : g_Project.Devices()) {
            device->NoteValuesRead(device->m_nChannelCount);  // the original had no notion of values carried over
        }
        WriteRowsStraight(SnapshotOnlineChannels(g_Project.Devices(), g_Project.m_table, stime));
    }

private:
    ISampleTimeSource& m_time;
};

void AddOnlineDevices()
{
    g_Project.ClearDevices();
    for (uint32_t d = 1; d <= kDevices; ++d) {
        auto device = std::make_shared<CDevice>();
        device->m_nDeviceId = static_cast<int>(d);
        device->m_nChannelCount = 8;
        device->m_bOnline = true;
        for (uint32_t c = 0; c < 8; ++c) {
            device->m_channels[c].m_nChannelNo = c + 1;
            device->m_channels[c].m_nPV = static_cast<int16_t>(200 + c);
        }
        g_Project.AddDevice(device);
    }
}

// state.range(0): 1 with the earlier release's indexes; state.range(1): 1 for the anchor.
void BM_FirstMonitoringMinute(benchmark::State& state)
{
    const bool earlierIndexes = state.range(0) != 0;
    const bool anchor = state.range(1) != 0;
    const std::string source = LargeDatabase(earlierIndexes);
    std::string dir = (fs::temp_directory_path() / "tervana-bench-XXXXXX").string();
    if (!mkdtemp(dir.data())) {
        std::abort();
    }
    SetModuleDirOverride(dir);
    ResetDatabasePathForTests();
    g_ChartSettings.channelRecordPeriodMs = 1000;
    AddOnlineDevices();

    int64_t before = 0;
    int64_t rows = 0;
    int64_t seconds = 0;
    int64_t maxWaitMs = 0;
    int64_t indexes = 0;
    for (auto _ : state) {
        fs::copy_file(source, GetDatabasePath(), fs::copy_options::overwrite_existing);
        if (!OpenHistoryDb()) {
            std::abort();
        }
        WithHistoryDb([&](CSqliteDb& db) {
            before = db.ExecScalar("SELECT MAX(stime) FROM history;");
            return true;
        });
        CSQLTaskPool& pool = GetSQLTaskPool();
        pool.m_bLogging = true;
        pool.Start();

        std::atomic<bool> minuteOver{false};
        std::jthread window([&] {
            while (!minuteOver) {
                const auto asked = std::chrono::steady_clock::now();
                WithHistoryDb([](CSqliteDb& db) { return db.ExecScalar("SELECT COUNT(*) FROM authorize;") > 0; });
                const auto waited = std::chrono::steady_clock::now() - asked;
                maxWaitMs = std::max<int64_t>(
                    maxWaitMs, std::chrono::duration_cast<std::chrono::milliseconds>(waited).count());
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        FastTimeSource time;
        CSampleClock clock(time);
        std::atomic<int> beats{0};
        clock.Start([] { return true; }, [&](SampleBeat beat, std::stop_token) {
            if (beat != SampleBeat::History || beats >= kBeats) {
                return;
            }
            ++beats;
            for (const auto& device : g_Project.Devices()) {
                device->NoteValuesRead(device->m_nChannelCount);  // as the monitoring cycle of that second
            }
            if (anchor) {
                pool.Enqueue(std::make_unique<SnapshotWhenRunTask>(time));
            } else {
                pool.QueueAddHisChannelTask(SampleTickTime());
            }
        });
        while (beats < kBeats) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        clock.Stop();
        minuteOver = true;
        window.join();
        pool.m_bLogging = false;
        pool.Stop();
        WithHistoryDb([&](CSqliteDb& db) {
            const std::string logged = " FROM history WHERE stime > " + std::to_string(before) + ";";
            rows = db.ExecScalar("SELECT COUNT(*)" + logged);
            seconds = db.ExecScalar("SELECT COUNT(DISTINCT stime)" + logged);
            indexes = db.ExecScalar("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'tervana_idx_%';");
            return true;
        });
        CloseHistoryDb();
    }
    state.counters["beats"] = kBeats;
    state.counters["seconds_logged"] = static_cast<double>(seconds);
    state.counters["lost"] = static_cast<double>(kBeats - seconds);
    state.counters["duplicated"] = static_cast<double>(rows / kRowsPerBeat - seconds);
    state.counters["max_query_wait_ms"] = static_cast<double>(maxWaitMs);
    state.counters["indexes_made"] = static_cast<double>(indexes);
    g_Project.ClearDevices();
    fs::remove_all(dir);
}
BENCHMARK(BM_FirstMonitoringMinute)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"earlier_indexes", "anchor"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
