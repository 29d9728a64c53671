// What handing freed memory back costs the window's thread: while a job's thread gives back
// the pages an export freed (GiveFreedMemoryBack), this thread keeps allocating and freeing
// small blocks, as the window's thread does while it lays out and paints.
//
// Reports trim_ms, the give-back's time, and longest_wait_ms, the longest single allocation or
// free on this thread meanwhile. Anchor, side by side (Arg 0): the same allocations with no
// give-back.
// Both arenas hold freed pages between live blocks first: the job's, an export's rows
// (65,536 rows of 17 texts) with every 64th row kept; this thread's, 20 MB of small blocks
// with every 64th kept.
// Runs with the program's fixed malloc thresholds (FixMallocThresholds). Measured beside other
// builds and 8 busy processes (load 20 to 24), three runs each: the give-back 1.2 to 2.8 s with
// glibc's own thresholds, 1.6 to 3.3 s with the fixed ones; the longest wait here 34 to 110 ms
// and 10 to 66 ms (the anchor's own 13 to 400 ms at that load).
#include "platform/MallocMemory.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Rows = std::vector<std::vector<std::string>>;

constexpr int kRows = 65536;
constexpr int kColumns = 17;
constexpr int kKeptEvery = 64;

// Builds `count` blocks of `make`'s kind, frees all but every kKeptEvery-th and returns those.
template <class Block, class Make>
std::vector<Block> LeaveFreedPages(int count, Make make)
{
    std::vector<Block> all;
    all.reserve(count);
    for (int i = 0; i < count; ++i) {
        all.push_back(make(i));
    }
    std::vector<Block> kept;
    for (int i = 0; i < count; i += kKeptEvery) {
        kept.push_back(std::move(all[i]));
    }
    return kept;
}

std::vector<std::string> ExportRow(int r)
{
    std::vector<std::string> row(kColumns, std::to_string(20 + r % 1000 / 10.0).substr(0, 5));
    row[0] = "2024-03-01 00:00:00 #" + std::to_string(r);
    return row;
}

// Allocates and frees small blocks until `stop`; the longest single call in ms.
double LongestAllocation(const std::atomic<bool>& stop)
{
    double longest = 0;
    std::vector<void*> blocks(64, nullptr);
    for (size_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
        const auto start = Clock::now();
        void*& slot = blocks[i % blocks.size()];
        std::free(slot);
        slot = std::malloc(32 + i % 512);
        longest = std::max(longest, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    for (void* block : blocks) {
        std::free(block);
    }
    return longest;
}

// Arg 1: the job gives the pages back; 0: the anchor, it does not.
void BM_AllocationsBesideGiveBack(benchmark::State& state)
{
    FixMallocThresholds();
    const bool giveBack = state.range(0) != 0;
    double longestWait = 0;
    double longestTrim = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto windowKept = LeaveFreedPages<std::string>(20 * 1024 * 1024 / 64, [](int i) {
            return std::string(40, static_cast<char>('a' + i % 26));
        });
        std::atomic<bool> stop{false};
        double trimMs = 0;
        state.ResumeTiming();
        std::thread job([&] {
            auto kept = LeaveFreedPages<std::vector<std::string>>(kRows, ExportRow);
            const auto start = Clock::now();
            if (giveBack) {
                GiveFreedMemoryBack();
            }
            trimMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            stop = true;
        });
        longestWait = std::max(longestWait, LongestAllocation(stop));
        job.join();
        longestTrim = std::max(longestTrim, trimMs);
    }
    state.counters["longest_wait_ms"] = longestWait;
    state.counters["trim_ms"] = longestTrim;
}
BENCHMARK(BM_AllocationsBesideGiveBack)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
