// Writing and reading a large project file.
//
// Figure to reach: a project of 15 devices with all 8 channels and a full parameter table
// each (30,720 ITEM elements, about 5 MB) is written and read back in under 0.5 s each.
// Anchor: linear time. The same work is measured at 1, 4 and 15 devices; the time per
// device must stay flat (an edit shifts only the ancestors of the new element and what
// follows it, so building the file in place does not grow quadratically).
#include "model/Device.h"
#include "model/Project.h"
#include "model/ProjectFile.h"
#include "model/XmlDoc.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::shared_ptr<CDevice> MakeFullDevice(int number)
{
    auto device = std::make_shared<CDevice>();
    device->SetShowName("设备" + std::to_string(number));
    device->SetDeviceName("1A6");
    device->SetChannelCount(kMaxChannels);
    for (uint32_t k = 0; k < kMaxChannels; ++k) {
        device->m_bChannelUsed[k] = true;
    }
    device->SetDeviceStation(1);
    const uint16_t base = static_cast<uint16_t>((number & 0xF) << 8);
    for (CDeviceChannel& channel : device->m_channels) {
        for (int a = 0; a < kParamTableSize; ++a) {
            ParamItem& item = channel.m_wordItems[a];
            item.used = true;
            item.addr = static_cast<uint16_t>(base + a);
            item.nameCh = "第一报警值";
            item.nameEn = "Alarm 1 value";
            item.defaultValue = 100;
            item.maxValue = 9999;
            item.minValue = -1999;
            item.value = static_cast<int16_t>(a);
            item.permission = 1;
            item.note = "上限报警";
        }
    }
    return device;
}

class BenchFolder {
public:
    BenchFolder()
    {
        char pattern[] = "/tmp/tervana-bench-XXXXXX";
        m_path = mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~BenchFolder() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

void FillProject(CProject& project, int devices)
{
    for (int i = 1; i <= devices; ++i) {
        project.AddDevice(MakeFullDevice(i));
    }
}

void BM_WriteProject(benchmark::State& state)
{
    BenchFolder folder;
    CProject project;
    FillProject(project, static_cast<int>(state.range(0)));
    const std::string path = folder.File("big.tvn");
    for (auto _ : state) {
        if (!SaveProjectFile(path, &project)) {
            state.SkipWithError("save failed");
        }
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["items"] = static_cast<double>(state.range(0) * kMaxChannels * kParamTableSize);
    state.counters["per_device"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void BM_ReadProject(benchmark::State& state)
{
    BenchFolder folder;
    CProject saved;
    FillProject(saved, static_cast<int>(state.range(0)));
    const std::string path = folder.File("big.tvn");
    SaveProjectFile(path, &saved);
    for (auto _ : state) {
        CProject project;
        project.m_strPath = path;
        if (OpenProjectFile(&project) != kProjectOpenOk) {
            state.SkipWithError("open failed");
        }
    }
    state.counters["per_device"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_WriteProject)->Arg(1)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProject)->Arg(1)->Arg(4)->Arg(15)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
