// The real program starts itself anew once, first thing, so that malloc's memory comes in
// transparent huge pages, with Qt's window surface in it, keeping its process, arguments and
// environment.
#include "ProgramFolder.h"
#include "ProgramProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string_view>
#include <string>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 30000;

// A file of /proc/PID made of NUL-ended items (cmdline, environ).
std::vector<std::string> ProcItems(pid_t pid, const char* name)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
    std::vector<std::string> items;
    for (std::string item; std::getline(file, item, '\0');) {
        items.push_back(item);
    }
    return items;
}

// GLIBC_TUNABLES as the program got it, none when unset. glibc's loader ends each tunable's
// value in place in the block /proc shows ("a=1:b=2" reads as "a=1", "b=2"), the program itself
// reads a copy: the items that follow are joined back.
std::optional<std::string> TunablesGiven(const std::vector<std::string>& environment)
{
    constexpr std::string_view kName = "GLIBC_TUNABLES=";
    auto item = std::find_if(environment.begin(), environment.end(),
                             [&](const std::string& variable) { return variable.rfind(kName, 0) == 0; });
    if (item == environment.end()) {
        return std::nullopt;
    }
    std::string tunables = item->substr(kName.size());
    while (++item != environment.end() && item->rfind("glibc.", 0) == 0) {
        tunables += ":" + *item;
    }
    return tunables;
}

bool KernelGivesHugePagesOnRequest()
{
    std::string modes;
    std::getline(std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"), modes);
    return modes.find("[madvise]") != std::string::npos;
}

struct RestartCase {
    const char* name;
    std::string tunablesBefore;  // empty: unset
    std::string tunablesAfter;
    bool surfaceInTheHeap;  // QT_XCB_NO_MITSHM=1 given with the tunable
};

class HugePagesRestart : public ::testing::TestWithParam<RestartCase> {};

TEST_P(HugePagesRestart, KeepsTheProcessItsArgumentsAndEnvironment)
{
    if (!KernelGivesHugePagesOnRequest()) {
        GTEST_SKIP() << "the kernel's transparent huge pages are not in madvise mode";
    }
    const RestartCase& c = GetParam();
    ProgramFolder folder;
    // A project file that is not one: the program opens its database, then shows a box.
    const std::string project = folder.File("not a project.tvn");
    std::ofstream(project) << "not a project";
    std::vector<std::string> environment{"QT_QPA_PLATFORM=offscreen", "TERVANA_KEPT=a b=c"};
    if (!c.tunablesBefore.empty()) {
        environment.push_back("GLIBC_TUNABLES=" + c.tunablesBefore);
    }
    auto program = folder.Launch({project}, environment);
    ASSERT_TRUE(WaitForFileCreated(folder.File("db"), "db_qm6.db3", kStartTimeoutMs)) << "the program did not start";

    const std::vector<std::string> arguments = ProcItems(program->Pid(), "cmdline");
    ASSERT_EQ(arguments.size(), 2u);
    EXPECT_EQ(std::filesystem::path(arguments[0]).filename(), "TervanaQM6");
    EXPECT_EQ(arguments[1], project);
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(program->Pid()) + "/comm"), name);
    EXPECT_EQ(name, "TervanaQM6");  // as ps and the desktop list the process
    const std::vector<std::string> variables = ProcItems(program->Pid(), "environ");
    EXPECT_EQ(std::count(variables.begin(), variables.end(), "TERVANA_KEPT=a b=c"), 1);
    EXPECT_EQ(TunablesGiven(variables), c.tunablesAfter);
    EXPECT_EQ(std::count(variables.begin(), variables.end(), "QT_XCB_NO_MITSHM=1"), c.surfaceInTheHeap ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Tunables, HugePagesRestart,
    ::testing::Values(RestartCase{"Unset", "", "glibc.malloc.hugetlb=1", true},
                      RestartCase{"OthersKept", "glibc.malloc.check=0", "glibc.malloc.check=0:glibc.malloc.hugetlb=1",
                                  true},
                      RestartCase{"TurnedOffByTheUser", "glibc.malloc.hugetlb=0", "glibc.malloc.hugetlb=0", false}),
    [](const ::testing::TestParamInfo<RestartCase>& info) { return std::string(info.param.name); });

}  // namespace
