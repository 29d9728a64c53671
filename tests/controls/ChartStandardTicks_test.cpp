#include "controls/ChartStandardTicks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The labels of every tick from the first while the next does not pass max.
std::vector<std::string> Labels(double min, double max, int length, bool horizontal)
{
    const StandardTickStep step = ComputeStandardTickStep(min, max, length, horizontal, {});
    std::vector<std::string> labels;
    std::optional<double> tick = StandardFirstTick(min, step.step);
    while (tick && labels.size() < 100) {
        labels.push_back(StandardTickLabel(*tick, step.decimals));
        tick = StandardNextTick(*tick, step.step, max);
    }
    return labels;
}

}  // namespace

TEST(ChartStandardTicks, StepFromPixelsPerInterval)
{
    const struct {
        double min, max;
        int length;
        bool horizontal;
        StandardTickStep expected;
    } cases[] = {
        {0, 50, 300, false, {5, 0}},      // 15 intervals of 3.33
        {0, 50, 100, false, {10, 0}},     // 5 intervals of 10
        {0, 1, 200, false, {0.1, 1}},     // 10 intervals of 0.1
        {0, 50, 300, true, {5, 0}},       // 30-pixel intervals: 10 of 5
        {0, 100, 200, false, {10, 0}},    // 10 intervals of 10
        {0, 0.07, 200, false, {0.01, 2}}, // 0.007 rounds up to 0.01, one decimal fewer than 0.007 needs
        {20, 26.5, 400, false, {0.5, 1}},
        {-10, 10, -300, false, {2, 0}},   // the sign of the extent does not matter
    };
    for (const auto& c : cases) {
        const StandardTickStep step = ComputeStandardTickStep(c.min, c.max, c.length, c.horizontal, {});
        EXPECT_DOUBLE_EQ(step.step, c.expected.step) << c.min << ".." << c.max << " on " << c.length;
        EXPECT_EQ(step.decimals, c.expected.decimals) << c.min << ".." << c.max << " on " << c.length;
    }
}

TEST(ChartStandardTicks, ShortAxisKeepsStepAndEmptyRangeHasNone)
{
    const StandardTickStep previous{2.5, 1};
    EXPECT_EQ(ComputeStandardTickStep(0, 50, 19, false, previous), previous);
    EXPECT_EQ(ComputeStandardTickStep(0, 50, 0, true, previous), previous);
    EXPECT_EQ(ComputeStandardTickStep(7, 7, 300, false, previous).step, 0.0);
    EXPECT_EQ(StandardFirstTick(7, 0), 7);
    EXPECT_FALSE(StandardNextTick(7, 0, 7));
}

TEST(ChartStandardTicks, TickLabels)
{
    EXPECT_EQ(Labels(0, 50, 300, false),
              (std::vector<std::string>{"0", "5", "10", "15", "20", "25", "30", "35", "40", "45", "50"}));
    EXPECT_EQ(Labels(0, 1, 200, false), (std::vector<std::string>{"0.0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6",
                                                                  "0.7", "0.8", "0.9", "1.0"}));
    // Multiples of 0.1 carry rounding: neither end is lost and zero is never "-0.0".
    EXPECT_EQ(Labels(-0.3, 0.3, 120, false),
              (std::vector<std::string>{"-0.3", "-0.2", "-0.1", "0.0", "0.1", "0.2", "0.3"}));
    EXPECT_EQ(StandardTickLabel(0.05, 2), "0.05");
    EXPECT_EQ(StandardTickLabel(25, 0), "25");
}

TEST(ChartStandardTicks, FirstTickIsSmallestMultipleNotBelowMin)
{
    EXPECT_DOUBLE_EQ(StandardFirstTick(12.3, 5), 15);
    EXPECT_DOUBLE_EQ(StandardFirstTick(-12.3, 5), -10);
    EXPECT_DOUBLE_EQ(StandardFirstTick(15, 5), 15);
    EXPECT_DOUBLE_EQ(StandardFirstTick(0, 5), 0);
}

TEST(ChartStandardTicks, WalkEndsWhenValuesStopAdvancing)
{
    // At 1e17 a step of 1 no longer changes the value.
    EXPECT_FALSE(StandardNextTick(1e17, 1, 2e17));
}
