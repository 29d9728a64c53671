// The history dialog's device list and the 数据库 page's count on a day-sized database (15 devices x 8 channels every
// second, 10.4 M rows), as the program that owns the database reads it and as a second program
// in the same folder reads it while the owner holds ten minutes of rows not yet folded.
//
// Figure to reach: the second program's list and count within 2x of the owner's. Anchor, side by
// side: the owner's list and count. The owner's list and count are also timed with ten minutes of
// its own rows not yet folded while a second program holds a read of the database (figure: as
// fast as without the reader, and no read failed; the design that folded before each read of
// the owner failed every one of them after its 200 ms wait).
//
// Set TERVANA_DAY_FILE to such a database with its indexes (bench_history_WriteCost_bench makes
// one as day-indexed.db3 in its folder).
#include "history/HistoryDb.h"
#include "history/HistoryDbOwner.h"
#include "history/HistoryMaintenance.h"
#include "history/HistoryQueries.h"
#include "history/HistoryWriter.h"
#include "history/SQLTaskPool.h"
#include "history/SqliteDb.h"
#include "model/ChartSettings.h"
#include "platform/ModuleDir.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kLastSecond = 1700000000 + 86400;

fs::path BenchFolder()
{
    return fs::temp_directory_path() / ("tervana-second-read-" + std::to_string(getpid()));
}

// A fresh folder with a copy of the day file as its database; false without one.
bool PrepareFolder(benchmark::State& state)
{
    const char* day = std::getenv("TERVANA_DAY_FILE");
    if (!day || !fs::exists(day)) {
        state.SkipWithError("set TERVANA_DAY_FILE to a day-sized database");
        return false;
    }
    const fs::path dir = BenchFolder();
    fs::remove_all(dir);
    fs::create_directories(dir / "db");
    SetModuleDirOverride(dir.string());
    ResetDatabasePathForTests();
    fs::copy_file(day, GetDatabasePath());
    return true;
}

// Ten minutes of 15 devices x 8 channels committed into the writer's file of recent rows.
void CommitTenMinutes(CHistoryWriter& writer)
{
    for (int64_t s = 1; s <= 600; ++s) {
        std::vector<HistorySample> second;
        for (uint32_t d = 1; d <= 15; ++d) {
            for (uint32_t c = 1; c <= 8; ++c) {
                second.push_back(HistorySample{kLastSecond + s, 1, d, c, 20.5});
            }
        }
        writer.AddHistory(second);
        writer.CommitGroup();
    }
}

// A process of its own that runs `hold` and then keeps what it holds until it is ended;
// returns once `hold` has run.
pid_t StartHolding(void (*hold)())
{
    int ready[2];
    if (pipe(ready) != 0) {
        std::abort();
    }
    const pid_t child = fork();
    if (child == 0) {
        hold();
        (void)!write(ready[1], "x", 1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    (void)!read(ready[0], &byte, 1);
    close(ready[0]);
    return child;
}

// The owner: commits ten minutes of rows into its file of recent rows and holds the database.
void OwnTenMinutes()
{
    static CHistoryWriter writer;
    if (!writer.Open()) {
        _exit(1);
    }
    CommitTenMinutes(writer);
}

// A second program's read that holds the database.
void HoldARead()
{
    static CSqliteDb db;
    db.Open(GetDatabasePath(), SQLITE_OPEN_READONLY);
    db.ExecDml("BEGIN;");
    db.ExecScalar("SELECT COUNT(*) FROM history;");
}

bool ListDevicesOnce()
{
    std::vector<int> devices;
    return ListHistoryDevices(devices) && devices.size() == 15;
}

bool CountOnce()
{
    int64_t rows = 0;
    return CountHistoryRecords(rows) && rows > 0;
}

void Repeat(benchmark::State& state, bool (*once)())
{
    for (auto _ : state) {
        if (!once()) {
            state.SkipWithError("the read failed");
            return;
        }
    }
}

void Owner(benchmark::State& state, bool (*once)())
{
    if (!PrepareFolder(state) || !OpenHistoryDb()) {
        return;
    }
    Repeat(state, once);
    CloseHistoryDb();
    fs::remove_all(BenchFolder());
}

// Reads as a second program while the owner holds ten minutes of rows not yet folded; the first
// read is timed on its own (a list reads every unfolded row once, the later ones only the rows
// added since).
void SecondProgram(benchmark::State& state, bool (*once)())
{
    if (!PrepareFolder(state)) {
        return;
    }
    ReleaseHistoryDbOwnership();
    const pid_t owner = StartHolding(OwnTenMinutes);
    std::string error;
    bool inUse = false;
    if (OpenHistoryDb(&error, &inUse) && inUse) {
        const auto start = std::chrono::steady_clock::now();
        once();
        state.counters["first_read_ms"] =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        Repeat(state, once);
    } else {
        state.SkipWithError("the database did not open for reading");
    }
    CloseHistoryDb();
    kill(owner, SIGTERM);
    waitpid(owner, nullptr, 0);
    fs::remove_all(BenchFolder());
}

// The owner's reads with ten minutes of its rows not yet folded, while a second program holds
// a read of the database.
void OwnerBesideAReader(benchmark::State& state, bool (*once)())
{
    if (!PrepareFolder(state) || !OpenHistoryDb()) {
        return;
    }
    CHistoryWriter& writer = GetSQLTaskPool().Writer();
    if (!writer.Open()) {
        state.SkipWithError("writer open failed");
        return;
    }
    CommitTenMinutes(writer);
    const pid_t reader = StartHolding(HoldARead);
    Repeat(state, once);
    kill(reader, SIGTERM);
    waitpid(reader, nullptr, 0);
    writer.Close();
    CloseHistoryDb();
    fs::remove_all(BenchFolder());
}

BENCHMARK_CAPTURE(OwnerBesideAReader, DeviceList, ListDevicesOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK_CAPTURE(OwnerBesideAReader, Count, CountOnce)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DeviceListOwner(benchmark::State& state)
{
    Owner(state, ListDevicesOnce);
}
BENCHMARK(BM_DeviceListOwner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_DeviceListSecondProgram(benchmark::State& state)
{
    SecondProgram(state, ListDevicesOnce);
}
BENCHMARK(BM_DeviceListSecondProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CountOwner(benchmark::State& state)
{
    Owner(state, CountOnce);
}
BENCHMARK(BM_CountOwner)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_CountSecondProgram(benchmark::State& state)
{
    SecondProgram(state, CountOnce);
}
BENCHMARK(BM_CountSecondProgram)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
