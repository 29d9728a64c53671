#include "comm/DeviceConfirmations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::seconds;

// The turns of cycles as "T" (the table) or the device number.
std::vector<std::string> Turns(CDeviceConfirmations& confirmations, const std::vector<int>& served, int cycles,
                               std::chrono::steady_clock::time_point now)
{
    std::vector<std::string> turns;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        const auto turn = confirmations.Next(served, now);
        turns.push_back(turn.table ? "T" : std::to_string(turn.device));
    }
    return turns;
}

}  // namespace

// The table and each served device in turn; a failed device is tried again by the next cycle,
// then only at its turn once the retry pause has passed; a doubted one comes first.
TEST(DeviceConfirmations, TurnsConfirmEachDeviceAndTheTable)
{
    const auto now = std::chrono::steady_clock::now();
    CDeviceConfirmations confirmations;
    EXPECT_EQ(Turns(confirmations, {1, 2, 3}, 5, now), (std::vector<std::string>{"T", "1", "2", "3", "T"}));

    confirmations.Failed(2, now);
    EXPECT_FALSE(confirmations.IsTrusted(2));
    EXPECT_EQ(Turns(confirmations, {1, 2, 3}, 1, now), (std::vector<std::string>{"2"}));
    confirmations.Failed(2, now);
    EXPECT_EQ(Turns(confirmations, {1, 2, 3}, 4, now), (std::vector<std::string>{"1", "3", "T", "1"}));
    const auto later = now + CDeviceConfirmations::kRetryPause;
    EXPECT_EQ(Turns(confirmations, {1, 2, 3}, 1, later), (std::vector<std::string>{"2"}));
    confirmations.Confirmed(2);
    EXPECT_TRUE(confirmations.IsTrusted(2));

    confirmations.Doubt(3);
    EXPECT_FALSE(confirmations.IsTrusted(3));
    EXPECT_EQ(Turns(confirmations, {1, 2, 3}, 1, later), (std::vector<std::string>{"3"}));
    confirmations.Reset();
    EXPECT_TRUE(confirmations.IsTrusted(3));
    EXPECT_EQ(Turns(confirmations, {}, 2, later), (std::vector<std::string>{"T", "T"}));
}
