// A function-03 round trip (8 registers, as a PV poll reads them) over a pseudo-terminal
// against qm6sim, by our master and by libmodbus's master side by side.
//
// Figures: unpaced (pure software cost), ours / libmodbus <= 0.9 as the median of 5 runs;
// with the simulator pacing its replies as a 38400-baud line would (the wire time of
// 8 + 21 bytes is about 7.6 ms), ours / libmodbus <= 1.0. The runs of both masters are
// interleaved, so that both meet the same load on a busy machine.
#include "SimBus.h"

#include "comm/ComPort.h"
#include "comm/ModbusMaster.h"

#include <benchmark/benchmark.h>
#include <modbus/modbus.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kPvRegisters = 0x0100;
constexpr uint16_t kChannels = 8;

std::vector<std::string> SimOptionsFor(int64_t baud)
{
    std::vector<std::string> options{"--devices", "2"};
    if (baud > 0) {
        options.insert(options.end(), {"--baud", std::to_string(baud)});
    }
    return options;
}

void BM_OurMaster(benchmark::State& state)
{
    SimBus bus(SimOptionsFor(state.range(0)));
    if (bus.OpenPort() != COMM_OK) {
        state.SkipWithError("cannot open the simulator's port");
        return;
    }
    uint16_t values[kChannels];
    for (auto _ : state) {
        if (ModbusReadRegisters(1, kPvRegisters, kChannels, values) != COMM_OK) {
            state.SkipWithError("read failed");
            break;
        }
    }
    bus.ClosePort();
}

void BM_Libmodbus(benchmark::State& state)
{
    SimBus bus(SimOptionsFor(state.range(0)));
    modbus_t* context = modbus_new_rtu(bus.PtyPath().c_str(), 38400, 'N', 8, 1);
    if (!context || modbus_set_slave(context, 1) != 0 || modbus_connect(context) != 0) {
        state.SkipWithError("cannot open the simulator's port with libmodbus");
        modbus_free(context);
        return;
    }
    uint16_t values[kChannels];
    for (auto _ : state) {
        if (modbus_read_registers(context, kPvRegisters, kChannels, values) != kChannels) {
            state.SkipWithError("read failed");
            break;
        }
    }
    modbus_close(context);
    modbus_free(context);
}

// Medians of 5 runs, since both sides share the machine with the simulator process.
BENCHMARK(BM_OurMaster)->Arg(0)->Arg(38400)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_Libmodbus)->Arg(0)->Arg(38400)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Prints the usual table, then ours / libmodbus of the median times for each pacing.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                m_medians[run.run_name.function_name + "/" + run.run_name.args] = run.GetAdjustedRealTime();
            }
        }
    }
    void PrintRatios() const
    {
        for (const char* baud : {"0", "38400"}) {
            const auto ours = m_medians.find(std::string("BM_OurMaster/") + baud);
            const auto theirs = m_medians.find(std::string("BM_Libmodbus/") + baud);
            if (ours != m_medians.end() && theirs != m_medians.end()) {
                std::printf("round trip at %s baud pacing: ours / libmodbus = %.3f (target <= %s)\n", baud,
                            ours->second / theirs->second, std::string(baud) == "0" ? "0.9" : "1.0");
            }
        }
    }

private:
    std::map<std::string, double> m_medians;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);  // a later flag on the command line still wins
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
