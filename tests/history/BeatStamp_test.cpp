#include "history/BeatStamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

struct StampCase {
    const char* name;
    uint32_t periodMs;
    std::vector<int> beatOffsetsMs;  // the beats' times, from a whole second
    std::vector<int> stamps;         // seconds from that second
};

// Beats keep one period between their stamps through the jitter of a clock whose phase
// sits on a second's edge, and start again from their own time after a gap or a set clock.
TEST(BeatStamp, BeatsAtTheirPeriodAreStampedOnePeriodApart)
{
    const std::vector<StampCase> cases{
        {"phase on the edge", 1000, {999, 2000, 2999, 4001, 4999}, {0, 1, 2, 3, 4}},
        {"woken late", 1000, {0, 1000, 2900, 3000}, {0, 1, 2, 3}},
        {"ten-second period", 10000, {500, 10400, 20600}, {0, 10, 20}},
        {"beats left out", 1000, {0, 1000, 7000, 8000}, {0, 1, 7, 8}},
        {"clock set back", 1000, {10000, 11000, 3000, 4000}, {10, 11, 3, 4}},
    };
    const system_clock::time_point base = system_clock::from_time_t(1700000000);
    for (const StampCase& c : cases) {
        CBeatStamp stamp;
        std::vector<int> stamps;
        for (int offset : c.beatOffsetsMs) {
            stamps.push_back(static_cast<int>(stamp.Next(base + milliseconds(offset), c.periodMs) - 1700000000));
        }
        EXPECT_EQ(stamps, c.stamps) << c.name;
    }
}

}  // namespace
