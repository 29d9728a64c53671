// Speed of the .xls exports of the history dialogs.
//
// Targets: an export of 65,536 rows of two texts, and one of 65,536 rows of seven texts (about
// 9 MB), each written in under 0.5 s.
// Anchor, side by side: writing the same number of bytes to a file the same safe way
// (temporary file, flush, rename), the floor any export pays for the disk.
#include "dialogs/XlsExport.h"

#include "platform/AtomicFile.h"

#include "TempDir.h"

#include <benchmark/benchmark.h>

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

BENCHMARK(BM_ExportTable_65536x2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportList_65536x7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AnchorWriteSameBytes)->Arg(9)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
