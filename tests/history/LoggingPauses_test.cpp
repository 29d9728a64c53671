/*
 * Checks PausedBefore against a table of named cases, each a list of logging times in seconds and
 * the index whose spacing from the time before it is judged. By the cases, a spacing more than
 * five times the logging period in force is a pause, one up to five times is not, and one under 5
 * s never is. For example, with 1 s logging, 2 to 8 is six periods and a pause, while 2 to 7 is
 * five and not.
 */
#include "history/LoggingPauses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every case names an index of 1 or more, the later end of the judged spacing.
struct PauseCase {
    std::string name;
    std::vector<double> times;  // seconds
    size_t index;               // the spacing judged ends here
    bool paused;
};

}  // namespace

TEST(LoggingPauses, SpacingsAgainstThePeriodInForce)
{
    // Several cases sit exactly on five periods to pin that the bound itself is no pause; with 2 s
    // logging, 4 to 14 is 10 s, five periods.
    const PauseCase cases[] = {
        {"1 s logging, 6 s apart", {0, 1, 2, 8, 9, 10}, 3, true},
        {"1 s logging, 5 s apart: not more than 5 periods", {0, 1, 2, 7, 8, 9}, 3, false},
        {"2 s logging, 8 s apart: within 5 periods", {0, 2, 4, 12, 14, 16}, 3, false},
        {"2 s logging, 10 s apart: exactly 5 periods", {0, 2, 4, 14, 16, 18}, 3, false},
        {"2 s logging, 12 s apart", {0, 2, 4, 16, 18, 20}, 3, true},
        {"under 5 s is never a pause", {0, 0.5, 1, 4.9, 5.4}, 3, false},
        {"a single spacing before, exactly 5 times it", {0, 2, 12}, 2, false},
        {"a single spacing before, more than 5 times it", {0, 2, 13}, 2, true},
        {"the period of two agreeing spacings is the larger", {0, 4, 5, 17}, 3, false},
        {"spacings that disagree set no period", {0, 10, 11, 17}, 3, true},
        {"1 s then 60 s: the new period excuses the change", {0, 1, 2, 62, 122, 182}, 3, false},
        {"60 s then 1 s: the old period excuses the change", {0, 60, 120, 180, 181, 182}, 3, false},
        {"a lone reading a day after 1 s logging", {0, 1, 2, 86402}, 3, true},
        {"a lone reading a day before 1 s logging", {0, 86400, 86401, 86402}, 1, true},
        {"two lone readings a day apart", {0, 86400}, 1, true},
        {"two lone readings 5 s apart", {0, 5}, 1, true},
        {"two lone readings 4 s apart", {0, 4}, 1, false},
        {"a reading alone between two pauses, after it", {0, 1, 2, 600, 1200, 1201, 1202}, 4, true},
        {"a lone reading a day after a lone reading 13 h after 1 s logging", {0, 1, 2, 46802, 133202}, 4, true},
        {"a lone reading a day before a lone reading 13 h before 1 s logging", {0, 86400, 133200, 133201, 133202}, 1, true},
        {"three readings 13 h and a day apart are one line", {0, 46800, 133200}, 2, false},
        {"an hour's pause in 1 s logging", {0, 1, 2, 3602, 3603, 3604}, 3, true},
        {"60 s after a 5 h spacing at the edge of the times", {0, 18000, 18060}, 2, true},
        {"60 s before a 5 h spacing at the edge of the times", {0, 60, 18060}, 1, true},
        {"60 s logging at the edge of the times", {0, 60, 120}, 1, false},
        {"60 s after a 200 s spacing at the edge of the times", {0, 200, 260}, 2, false},
    };
    // The case name goes into each failure so the failing row of the table can be found.
    for (const PauseCase& c : cases) {
        EXPECT_EQ(PausedBefore(c.times, c.index), c.paused) << c.name;
    }
}
