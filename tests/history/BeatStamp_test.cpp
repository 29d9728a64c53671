#include "history/BeatStamp.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::system_clock;

struct StampCase {
    const char* name;
    std::vector<int> beatOffsetsMs;  // the beats' times, from a whole second
    std::vector<int> stamps;         // seconds from that second; -1: the beat gets no stamp
};

// A beat is written under the second of the time it is given; a second never gets two beats,
// and a clock set back starts again from its own time.
TEST(BeatStamp, BeatsAreStampedWithTheirOwnSecondOnce)
{
    const std::vector<StampCase> cases{
        {"on time", {500, 1500, 2500}, {0, 1, 2}},
        {"woken late", {500, 1500, 3100, 3500}, {0, 1, 3, -1}},
        {"ten-second period", {500, 10400, 20600}, {0, 10, 20}},
        {"clock set back", {10500, 11500, 3500, 4500}, {10, 11, 3, 4}},
    };
    const system_clock::time_point base = system_clock::from_time_t(1700000000);
    for (const StampCase& c : cases) {
        CBeatStamp stamp;
        std::vector<int> stamps;
        for (int offset : c.beatOffsetsMs) {
            const auto second = stamp.Next(base + milliseconds(offset));
            stamps.push_back(second ? static_cast<int>(*second - 1700000000) : -1);
        }
        EXPECT_EQ(stamps, c.stamps) << c.name;
    }
}

}  // namespace
