// The tunable the program restarts itself with so that malloc's memory comes in huge pages.
#include "shell/AppHugePages.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// A huge-page mode line with madvise selected; the bracketed word is the kernel's current choice.
constexpr char kMadvise[] = "always [madvise] never\n";

struct TunablesCase {
    const char* name;
    const char* tunables;  // GLIBC_TUNABLES before, null when unset
    const char* thpModes;
    std::optional<std::string> expected;  // none: no restart
};

class TunablesForHugePagesTest : public ::testing::TestWithParam<TunablesCase> {};

// Each case passes the environment value and the mode text. The expected value is the new
// GLIBC_TUNABLES string, with the tunable appended after any existing ones with a colon.
TEST_P(TunablesForHugePagesTest, AddsTheTunableOnlyWhereGlibcUsesItAndNothingSetsItAlready)
{
    const TunablesCase& c = GetParam();
    EXPECT_EQ(TunablesForHugePages(c.tunables, c.thpModes), c.expected);
}

// The tunable is added only when madvise is the selected mode. An existing glibc.malloc.hugetlb of
// any value means no restart, while a longer name that merely shares the prefix does not count.
// Empty mode text also means no restart.
INSTANTIATE_TEST_SUITE_P(
    Cases, TunablesForHugePagesTest,
    ::testing::Values(
        TunablesCase{"Unset", nullptr, kMadvise, "glibc.malloc.hugetlb=1"},
        TunablesCase{"Empty", "", kMadvise, "glibc.malloc.hugetlb=1"},
        TunablesCase{"OthersKept", "glibc.malloc.check=0:glibc.pthread.rseq=0", kMadvise,
                     "glibc.malloc.check=0:glibc.pthread.rseq=0:glibc.malloc.hugetlb=1"},
        TunablesCase{"AlreadyOn", "glibc.malloc.hugetlb=1", kMadvise, std::nullopt},
        TunablesCase{"TurnedOffByTheUser", "glibc.malloc.check=0:glibc.malloc.hugetlb=0", kMadvise, std::nullopt},
        TunablesCase{"SimilarNameIsNotIt", "glibc.malloc.hugetlbx=0", kMadvise,
                     "glibc.malloc.hugetlbx=0:glibc.malloc.hugetlb=1"},
        TunablesCase{"HugePagesOff", nullptr, "always madvise [never]\n", std::nullopt},
        TunablesCase{"KernelGivesThemUnasked", nullptr, "[always] madvise never\n", std::nullopt},
        TunablesCase{"NoHugePagesInTheKernel", nullptr, "", std::nullopt}),
    [](const ::testing::TestParamInfo<TunablesCase>& info) { return std::string(info.param.name); });

}  // namespace
