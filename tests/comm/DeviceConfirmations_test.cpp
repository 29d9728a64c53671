#include "comm/DeviceConfirmations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using std::chrono::milliseconds;
using Turn = CDeviceConfirmations::Turn;

// The confirmations due at `now`, most overdue first, as "T" (the table) or the device
// number ("3?" for a device that did not answer its last one).
std::vector<std::string> Due(const CDeviceConfirmations& confirmations, const std::vector<int>& served,
                             std::chrono::steady_clock::time_point now)
{
    std::vector<std::string> due;
    std::vector<Turn> made;
    while (const auto turn = confirmations.NextDue(served, now, made)) {
        made.push_back(*turn);
        due.push_back(turn->table ? "T" : std::to_string(turn->device) + (turn->retry ? "?" : ""));
    }
    return due;
}

void ConfirmAll(CDeviceConfirmations& confirmations, const std::vector<int>& served,
                std::chrono::steady_clock::time_point now)
{
    confirmations.TableConfirmed(now);
    for (int device : served) {
        confirmations.Confirmed(device, now);
    }
}

}  // namespace

// Trust is kept in time: everything is confirmed every 2 s, a repeated block every second, a
// suspect or doubted device and a table to be checked by the next cycle.
TEST(DeviceConfirmations, ConfirmationsFallDueInTime)
{
    const std::vector<int> served{1, 2, 3};
    const auto t0 = std::chrono::steady_clock::now();
    CDeviceConfirmations confirmations;
    EXPECT_EQ(Due(confirmations, served, t0), (std::vector<std::string>{"T", "1", "2", "3"}));

    ConfirmAll(confirmations, served, t0);
    EXPECT_TRUE(Due(confirmations, served, t0 + milliseconds(1999)).empty());
    EXPECT_EQ(Due(confirmations, served, t0 + CDeviceConfirmations::kConfirmEvery),
              (std::vector<std::string>{"T", "1", "2", "3"}));

    confirmations.NoteRepeated(2, true);
    EXPECT_EQ(Due(confirmations, served, t0 + CDeviceConfirmations::kRepeatedConfirmEvery),
              (std::vector<std::string>{"2"}));
    confirmations.NoteRepeated(2, false);

    confirmations.Suspect(3);
    confirmations.CheckTableNext();
    EXPECT_EQ(Due(confirmations, served, t0), (std::vector<std::string>{"T", "3"}));
    EXPECT_TRUE(confirmations.IsTrusted(3));

    confirmations.Doubt(1);
    EXPECT_FALSE(confirmations.IsTrusted(1));
    EXPECT_EQ(Due(confirmations, served, t0), (std::vector<std::string>{"T", "1", "3"}));
    confirmations.Reset();
    EXPECT_TRUE(confirmations.IsTrusted(1));
}

// A device that does not answer is tried again by the next cycle, then every retry pause, and
// after every other confirmation due with it, so that the others need not wait behind it.
TEST(DeviceConfirmations, SilentDeviceIsRetriedSpacedAndLast)
{
    const std::vector<int> served{1, 2, 3};
    const auto t0 = std::chrono::steady_clock::now();
    CDeviceConfirmations confirmations;
    ConfirmAll(confirmations, served, t0);

    confirmations.Failed(2, t0);
    EXPECT_FALSE(confirmations.IsTrusted(2));
    EXPECT_EQ(Due(confirmations, served, t0), (std::vector<std::string>{"2?"}));
    confirmations.Failed(2, t0);
    EXPECT_TRUE(Due(confirmations, served, t0 + CDeviceConfirmations::kRetryPause - milliseconds(1)).empty());
    EXPECT_EQ(Due(confirmations, served, t0 + CDeviceConfirmations::kRetryPause), (std::vector<std::string>{"2?"}));
    EXPECT_EQ(Due(confirmations, served, t0 + CDeviceConfirmations::kConfirmEvery),
              (std::vector<std::string>{"T", "1", "3", "2?"}));
    confirmations.Confirmed(2, t0);
    EXPECT_TRUE(confirmations.IsTrusted(2));
}
