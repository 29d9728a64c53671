/*
 * Checks how ChartPointStore grows its capacity, tracks the extremes of its points, drops points
 * from the front and shares its points. Single appends grow capacity in steps, while a batch
 * reserves exactly its count. Extremes are worked out again from the points left after
 * RemoveFirst. A Share taken earlier keeps its points while the store goes on changing.
 */
#include "controls/ChartPointStore.h"

#include <gtest/gtest.h>

#include <vector>

TEST(ChartPointStore, SingleAppendsGrowInBlocksAndBatchesExactly)
{
    ChartPointStore store;
    EXPECT_EQ(store.Capacity(), 1000u);
    for (int i = 0; i < 1000; ++i) {
        store.Append({double(i), 0});
    }
    EXPECT_EQ(store.Capacity(), 1000u);
    store.Append({1000, 0});
    // Exactly 1000 points fit without growth; only the 1001st point takes capacity from 1000 to
    // 2000.
    EXPECT_EQ(store.Capacity(), 2000u);

    ChartPointStore batch;
    std::vector<double> x(5000, 1.0), y(5000, 2.0);
    batch.AppendBatch(x.data(), y.data(), 5000);
    // A batch of 5000 into an empty store reserves exactly 5000, not a whole number of 1000-point
    // steps.
    EXPECT_EQ(batch.Capacity(), 5000u);
    EXPECT_EQ(batch.Count(), 5000u);
}

TEST(ChartPointStore, ExtremesFollowAppendsAndRemovals)
{
    ChartPointStore store;
    const double x[] = {10, 11, 12, 13};
    const double y[] = {40, 20, 30, 25};
    store.AppendBatch(x, y, 4);
    EXPECT_EQ(store.Extremes().yMin, 20);
    EXPECT_EQ(store.Extremes().yMax, 40);

    EXPECT_EQ(store.RemoveFirst(2), 2u);
    ASSERT_EQ(store.Count(), 2u);
    EXPECT_EQ(store.At(0).X, 12);
    EXPECT_EQ(store.Extremes().xMin, 12);
    // Removing the points at x 10 and 11 (y 40 and 20) leaves y 30 and 25, so yMin rises from 20
    // to 25 and yMax falls from 40 to 30.
    EXPECT_EQ(store.Extremes().yMin, 25);
    EXPECT_EQ(store.Extremes().yMax, 30);

    EXPECT_EQ(store.RemoveFirst(0), 0u);
    EXPECT_EQ(store.Count(), 2u);
}

TEST(ChartPointStore, RemovesAtMostThePointsThereAre)
{
    ChartPointStore store;
    store.Append({1, 5});
    store.Append({2, 6});
    EXPECT_EQ(store.RemoveFirst(10), 2u);
    EXPECT_EQ(store.Count(), 0u);
    store.Append({3, 7});
    // After the store is emptied no old extreme remains: the lone point (3, 7) alone sets xMin and
    // yMax.
    EXPECT_EQ(store.Extremes().xMin, 3);
    EXPECT_EQ(store.Extremes().yMax, 7);
}

// The points handed to a drawing stay as they were whatever the store does next.
TEST(ChartPointStore, SharedPointsStayAsTheyWereAfterChanges)
{
    ChartPointStore store;
    const double x[] = {1, 2, 3};
    const double y[] = {10, 20, 30};
    store.AppendBatch(x, y, 3);
    const auto shared = store.Share();
    const auto xs = [](const std::vector<SChartXYPoint>& points) {
        std::vector<double> values;
        for (const SChartXYPoint& point : points) {
            values.push_back(point.X);
        }
        return values;
    };

    store.Append({4, 40});
    store.RemoveFirst(2);
    store.AppendBatch(x, y, 3);

    EXPECT_EQ(xs(*shared), (std::vector<double>{1, 2, 3}));
    // The count is 3 + 1 − 2 + 3 = 5, so x 3 comes first, and capacity stays at 1000.
    EXPECT_EQ(store.Count(), 5u);
    EXPECT_EQ(store.At(0).X, 3);
    EXPECT_EQ(store.Capacity(), 1000u);
}
