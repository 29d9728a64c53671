// Speed of the .xls exports of the history dialogs.
//
// Targets: an export of 65,536 rows of two texts, and one of 65,536 rows of seven texts (about
// 9 MB), each written in under 0.5 s.
// Anchor, side by side: writing the same number of bytes to a file the same safe way
// (temporary file, flush, rename), the floor any export pays for the disk.
// The rows of an export: the first 65,536 rows of every channel of 15 devices x 8 over all
// dates of two days logged every 10 s (2 M rows), read by the owner while it logs (the rows not
// yet folded beside the database's); sqlite_peak_mb, the most SQLite held meanwhile.
#include "dialogs/XlsExport.h"

#include "bench/dialogs/GeneratedLog.h"
#include "history/HistoryDb.h"
#include "history/HistoryIndexes.h"
#include "history/HistoryQueries.h"
#include "history/HistoryWriter.h"
#include "model/ChartSettings.h"
#include "platform/AtomicFile.h"
#include "platform/ModuleDir.h"

#include "TempDir.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>

namespace {

constexpr int kRows = 65536;

std::vector<XlsTableRow> CurveRows()
{
    std::vector<XlsTableRow> rows(kRows);
    for (int r = 0; r < kRows; ++r) {
        char time[32];
        std::snprintf(time, sizeof time, "2024-03-%02d %02d:%02d:%02d", 1 + r / 86400, r / 3600 % 24, r / 60 % 60, r % 60);
        rows[r] = {time, std::to_string(20 + r % 1000 / 10.0).substr(0, 5)};
    }
    return rows;
}

XlsListContent AlarmRows()
{
    XlsListContent list{{"序号", "时间", "站号", "设备", "通道", "类型", "PV"}, {}};
    const char* types[] = {"上限报警", "下限报警", "偏差上限", "偏差下限", "断线报警"};
    list.items.reserve(kRows - 1);
    for (int k = 0; k < kRows - 1; ++k) {
        char time[32];
        std::snprintf(time, sizeof time, "2024-03-%02d %02d:%02d:%02d", 1 + k / 86400, k / 3600 % 24, k / 60 % 60, k % 60);
        list.items.push_back({std::to_string(k + 1), time, "1", std::to_string(1 + k % 16), std::to_string(1 + k % 8),
                              types[k % 5], std::to_string(k % 5000 / 10.0).substr(0, 5)});
    }
    return list;
}

void ReportFile(benchmark::State& state, const std::string& path)
{
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1024 * 1024);
}

void BM_ExportTable_65536x2(benchmark::State& state)
{
    TempDir dir;
    const auto rows = CurveRows();
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExportTableToXls(rows, dir.File("curve.xls"), "历史趋势"));
    }
    ReportFile(state, dir.File("curve.xls"));
}

void BM_ExportList_65536x7(benchmark::State& state)
{
    TempDir dir;
    const auto list = AlarmRows();
    const int32_t widths[] = {1500, 5200, 1500, 4500, 1500};
    for (auto _ : state) {
        benchmark::DoNotOptimize(ExportListToXls(list, dir.File("alarm.xls"), "历史报警", widths));
    }
    ReportFile(state, dir.File("alarm.xls"));
}

// The anchor: the disk write alone, for a file of the alarm export's size.
void BM_AnchorWriteSameBytes(benchmark::State& state)
{
    TempDir dir;
    const std::string bytes(static_cast<size_t>(state.range(0)) * 1024 * 1024, 'x');
    for (auto _ : state) {
        benchmark::DoNotOptimize(WriteFileAtomically(dir.File("plain.bin"), bytes));
    }
    ReportFile(state, dir.File("plain.bin"));
}

}  // namespace

void BM_ExportRowsOfEveryChannel(benchmark::State& state)
{
    constexpr int64_t kStart = 1700000000;
    constexpr int kPeriod = 10;
    constexpr int64_t kLogRows = 2 * 86400 / kPeriod * kLogDevices * kLogChannels;
    TempDir dir;
    SetModuleDirOverride(dir.Path());
    ResetDatabasePathForTests();
    if (!OpenHistoryDb() || !WriteGeneratedLog(kStart, kLogRows, kPeriod)) {
        state.SkipWithError("the log could not be written");
        return;
    }
    CreateHistoryIndexes();
    CHistoryWriter writer;
    if (!writer.Open()) {
        state.SkipWithError("the writer could not open");
        return;
    }
    HistorySeriesList list;
    std::vector<HistorySample> second;
    for (uint32_t device = 1; device <= kLogDevices; ++device) {
        for (uint32_t channel = 1; channel <= kLogChannels; ++channel) {
            list.push_back(std::make_unique<HistorySeries>());
            list.back()->deviceId = device;
            list.back()->channelId = channel;
            second.push_back({.stime = kStart + 2 * 86400, .station = 1, .deviceId = device, .channelId = channel,
                              .pv = 25});
        }
    }
    writer.AddHistory(second);
    writer.CommitGroup();
    int64_t peak = 0;
    size_t rows = 0;
    for (auto _ : state) {
        const int64_t before = sqlite3_memory_used();
        sqlite3_memory_highwater(1);
        rows = 0;
        ReadHistoryRows(list, 0, 0, kRows, [&rows](const HistorySeries&, int64_t, double) { ++rows; });
        peak = std::max<int64_t>(peak, sqlite3_memory_highwater(0) - before);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["sqlite_peak_mb"] = static_cast<double>(peak) / 1048576.0;
    writer.Close();
    CloseHistoryDb();
}

BENCHMARK(BM_ExportTable_65536x2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportList_65536x7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnchorWriteSameBytes)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportRowsOfEveryChannel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_MAIN();
