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

    confirmations.NoteBlock(2, true, false);
    EXPECT_EQ(Due(confirmations, served, t0 + CDeviceConfirmations::kRepeatedConfirmEvery),
              (std::vector<std::string>{"2"}));
    confirmations.NoteBlock(2, false, false);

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

// A device that does not answer is tried again by the next cycle, then every retry pause,
// before the routine confirmations of trusted devices (which lose nothing by waiting) and
// after those due at once.
TEST(DeviceConfirmations, SilentDeviceIsRetriedSpacedBeforeRoutineOnes)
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
              (std::vector<std::string>{"2?", "T", "1", "3"}));
    confirmations.Suspect(3);
    EXPECT_EQ(Due(confirmations, served, t0 + CDeviceConfirmations::kConfirmEvery),
              (std::vector<std::string>{"3", "2?", "T", "1"}));
    confirmations.Confirmed(2, t0);
    EXPECT_TRUE(confirmations.IsTrusted(2));
}

// A failed device whose block comes alive again (not zeros, not a repeat) is expected to
// answer: it goes first, without a retry's time-out, at once however often it failed. Zeros
// or a repeated block leave it a retry, spaced.
TEST(DeviceConfirmations, DeviceWhoseBlockComesAliveIsConfirmedFirst)
{
    const std::vector<int> served{1, 2, 3};
    const auto t0 = std::chrono::steady_clock::now();
    const auto late = t0 + CDeviceConfirmations::kConfirmEvery + CDeviceConfirmations::kRetryPause;
    CDeviceConfirmations confirmations;
    ConfirmAll(confirmations, served, t0);
    confirmations.Failed(3, t0);
    for (const auto& [repeated, blank] : {std::pair{true, false}, std::pair{false, true}}) {
        confirmations.NoteBlock(3, repeated, blank);
        EXPECT_EQ(Due(confirmations, served, t0), (std::vector<std::string>{"3?"}));
    }
    confirmations.NoteBlock(3, false, false);
    EXPECT_EQ(Due(confirmations, served, t0), (std::vector<std::string>{"3"}));
    confirmations.NoteBlock(3, true, false);  // alive once is enough: a frozen plant repeats
    EXPECT_EQ(Due(confirmations, served, late), (std::vector<std::string>{"3", "T", "1", "2"}));

    confirmations.Failed(3, late);
    confirmations.Failed(3, late);
    confirmations.NoteBlock(3, true, false);
    EXPECT_EQ(Due(confirmations, served, late), (std::vector<std::string>{"T", "1", "2"}));
    confirmations.NoteBlock(3, false, false);
    EXPECT_EQ(Due(confirmations, served, late), (std::vector<std::string>{"3", "T", "1", "2"}));
}
