// Stress of the serial link: monitoring cycles as the worker runs them (port opened, bulk
// exchange of 3 devices, port closed), and reads of 8 registers as a device poll sends
// them on one open port, back to back against qm6sim answering at once. Run it while the machine is busy
// (bench/comm/link_stress runs it with every core loaded).
//
// Figure: no cycle fails, above all none times out (counters timeouts and failures are 0
// after 100,000 cycles). Anchor: none; the load average is reported beside the counts.
#include "BenchProject.h"
#include "SimBus.h"

#include "comm/ComPort.h"
#include "comm/ModbusMaster.h"
#include "comm/SerialCommands.h"
#include "model/Project.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace {

constexpr int kDevices = 3;
constexpr int64_t kCycles = 100000;

double LoadAverage()
{
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

void SetCounters(benchmark::State& state, int64_t timeouts, int64_t failures, double loadAtStart)
{
    state.counters["timeouts"] = static_cast<double>(timeouts);
    state.counters["failures"] = static_cast<double>(failures);
    state.counters["load_start"] = loadAtStart;
    state.counters["load_end"] = LoadAverage();
}

// One bulk cycle per iteration, each on a freshly opened port.
void BM_BulkCycleStress(benchmark::State& state)
{
    SimBus bus({"--devices", std::to_string(kDevices)});
    bus.SelectPort();
    UseOnlineDevices(kDevices);
    const double load = LoadAverage();
    int64_t timeouts = 0;
    int64_t failures = 0;
    CSerialCommandReadAllStatus_MultiChannel cycle;
    for (auto _ : state) {
        const COMM_RESULT result = cycle.Execute();
        timeouts += result == COMM_TIMEOUT;
        failures += result != COMM_OK;
    }
    SetCounters(state, timeouts, failures, load);
    g_Project.ClearDevices();
}
BENCHMARK(BM_BulkCycleStress)->Iterations(kCycles)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Register reads of 8 values back to back on one open port, as a device poll sends them.
void BM_RegisterReadStress(benchmark::State& state)
{
    SimBus bus({"--devices", std::to_string(kDevices)});
    if (bus.OpenPort() != COMM_OK) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    const double load = LoadAverage();
    int64_t timeouts = 0;
    int64_t failures = 0;
    uint16_t values[8];
    for (auto _ : state) {
        const COMM_RESULT result = ModbusReadRegisters(1, 0x0100, 8, values);
        timeouts += result == COMM_TIMEOUT;
        failures += result != COMM_OK;
    }
    SetCounters(state, timeouts, failures, load);
    bus.ClosePort();
}
BENCHMARK(BM_RegisterReadStress)->Iterations(kCycles)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
