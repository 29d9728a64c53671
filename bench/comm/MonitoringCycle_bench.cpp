// Monitoring cycles against qm6sim on a pseudo-terminal with 8 devices of 8 channels.
//
// Figures to reach (each run prints its target_ms beside the time per iteration):
//   - BM_MonitoringCyclePeriod/0: without pacing, cycles follow each other within the
//     worker's 10 ms pass plus 2 ms;
//   - BM_MonitoringCycle/38400: with replies paced at 38400 baud, one cycle (the bulk
//     command with its confirmations, port open to port closed) takes no more than the wire
//     time plus 3 ms;
//   - BM_MonitoringCycle/0 (the cycle alone within 2 ms) and BM_MonitoringCyclePeriod/38400
//     (wire time + 3 ms + the 10 ms pass) follow from these; the /9600 cases state their
//     wire time and what the cycle takes beyond it (overhead_ms).
// Anchor: the bus time itself, wire_ms: what the simulator carried during the run (every
// request served and reply sent, as it counts them: the bulk ones, 5 + 48 * 8 + 5 bytes, and the
// confirmations its frozen values call for), each character 10 bits at 8N1, and before each
// reply the 3.5 characters of silence that end its request, per iteration.
#include "BenchProject.h"
#include "SimBus.h"
#include "comm/CommNotifyTarget.h"
#include "comm/SerialCommandPool.h"
#include "comm/SerialCommands.h"
#include "model/Project.h"
#include "model/SerialSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace {

constexpr int kDevices = 8;
constexpr double kBitsPerCharacter = 10;
constexpr double kTurnaroundCharacters = 3.5;

// What the simulator has carried so far: replies sent and the bytes of requests and replies.
struct LineCount {
    double replies = 0;
    double bytes = 0;
};

LineCount CountOnTheLine(SimBus& bus)
{
    LineCount count;
    std::sscanf(bus.Command("wire").c_str(), "ok %lf %lf", &count.replies, &count.bytes);
    return count;
}

// qm6sim with the devices, replies paced at `baud` (0: at once).
std::vector<std::string> SimulatorOptions(int baud)
{
    std::vector<std::string> options{"--devices", std::to_string(kDevices), "--frozen"};
    if (baud > 0) {
        options.insert(options.end(), {"--baud", std::to_string(baud)});
    }
    return options;
}

// A project of 8 online devices with 8 channels each, on the simulator's COM port at `baud`.
void SetUpBus(const SimBus& bus, int baud)
{
    UseOnlineDevices(kDevices);
    g_SerialPortNumber = bus.ComNumber();
    g_SerialBaudRate = baud > 0 ? baud : 38400;
    g_SerialDataBits = 8;
    g_SerialParity = 0;
    g_SerialStopBits = 0;
}

// `cycleMs`: the measured time per iteration; `from`, `to`: the line's count at the run's start
// and end.
void SetWireCounters(benchmark::State& state, int baud, double cycleMs, const LineCount& from, const LineCount& to)
{
    const double characters = (to.bytes - from.bytes) + kTurnaroundCharacters * (to.replies - from.replies);
    const double iterations = std::max<double>(1, static_cast<double>(state.iterations()));
    const double wireMs = baud > 0 ? characters * kBitsPerCharacter * 1000.0 / baud / iterations : 0.0;
    state.counters["wire_ms"] = wireMs;
    state.counters["overhead_ms"] = cycleMs - wireMs;
    state.counters["target_ms"] = baud > 0 ? wireMs + 3 : 2;
}

double MillisecondsPerIteration(const benchmark::State& state, std::chrono::steady_clock::time_point start)
{
    const auto elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return state.iterations() > 0 ? elapsed / static_cast<double>(state.iterations()) : 0.0;
}

// One monitoring cycle as the worker runs it: port opened, bulk exchange, port closed.
void BM_MonitoringCycle(benchmark::State& state)
{
    const int baud = static_cast<int>(state.range(0));
    SimBus bus(SimulatorOptions(baud));
    SetUpBus(bus, baud);
    CSerialCommandReadAllStatus_MultiChannel cycle;
    const LineCount from = CountOnTheLine(bus);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (cycle.Execute() != COMM_OK) {
            state.SkipWithError("cycle failed");
            break;
        }
    }
    const double cycleMs = MillisecondsPerIteration(state, start);
    SetWireCounters(state, baud, cycleMs, from, CountOnTheLine(bus));
    g_Project.ClearDevices();
}
BENCHMARK(BM_MonitoringCycle)->Arg(0)->Arg(38400)->Arg(9600)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// Counts the finished cycles the worker reports; the report returns at once.
class CycleCounter : public CommNotifyTarget {
public:
    bool Post(unsigned, uintptr_t, intptr_t) override { return true; }
    bool PostProgress(unsigned, const CommProgress&, intptr_t) override { return true; }
    void SendCommandDone(std::shared_ptr<CSerialCommandBase>, COMM_RESULT result, std::stop_token) override
    {
        {
            std::lock_guard lock(m_mutex);
            ++m_cycles;
            m_failed = m_failed || result != COMM_OK;
        }
        m_done.notify_all();
    }

    // Waits for the cycle after the one counted last; false when a cycle failed.
    bool WaitForNextCycle()
    {
        std::unique_lock lock(m_mutex);
        const long seen = m_cycles;
        m_done.wait(lock, [&] { return m_cycles > seen || m_failed; });
        return !m_failed;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    long m_cycles = 0;
    bool m_failed = false;
};

// Time from one finished monitoring cycle to the next while the worker runs them.
void BM_MonitoringCyclePeriod(benchmark::State& state)
{
    const int baud = static_cast<int>(state.range(0));
    SimBus bus(SimulatorOptions(baud));
    SetUpBus(bus, baud);
    auto counter = std::make_shared<CycleCounter>();
    CSerialCommandPool& pool = GetSerialCommandPool();
    pool.SetNotifyTarget(counter);
    pool.Start();
    pool.SetWatchEnabled(true);
    counter->WaitForNextCycle();
    const LineCount from = CountOnTheLine(bus);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        if (!counter->WaitForNextCycle()) {
            state.SkipWithError("cycle failed");
            break;
        }
    }
    const double periodMs = MillisecondsPerIteration(state, start);
    const LineCount to = CountOnTheLine(bus);
    pool.Stop();
    pool.SetNotifyTarget(nullptr);
    SetWireCounters(state, baud, periodMs - CSerialCommandPool::kPassPause.count(), from, to);
    state.counters["target_ms"] = state.counters["target_ms"] + CSerialCommandPool::kPassPause.count();
    g_Project.ClearDevices();
}
BENCHMARK(BM_MonitoringCyclePeriod)->Arg(0)->Arg(38400)->Arg(9600)->MinTime(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
