/*
 * Checks that CHistoryWriterHeldRows gives back, through History() and Alarms(), what Keep was
 * handed. It also checks that it holds no more than the bound given at construction, counting
 * history rows and alarms together.
 */
#include "history/HistoryWriterHeldRows.h"

#include <gtest/gtest.h>

namespace {

// Builds a sample of station 3, device 15 with the given channel, value, decimals and alarm bits;
// the tests compare every field but sv.
HistorySample Sample(int64_t stime, uint32_t channel, double pv, int32_t decimals, std::array<int32_t, 7> alarmBits)
{
    HistorySample sample;
    sample.stime = stime;
    sample.station = 3;
    sample.deviceId = 15;
    sample.channelId = channel;
    sample.pv = pv;
    sample.sv = 99;  // carried, not stored
    sample.decimals = decimals;
    sample.alarmBits = alarmBits;
    return sample;
}

}  // namespace

// Each field the database stores comes back as it was kept.
TEST(HistoryWriterHeldRows, GiveBackWhatTheDatabaseStoresOfEachRow)
{
    // A negative value, kValueAsStored as decimals and three patterns of alarm bits, so each
    // stored field is checked with more than one kind of value.
    const std::vector<HistorySample> kept = {
        Sample(1700000000, 1, -12.5, 1, {}),
        Sample(1700000001, 8, 1234.567, kValueAsStored, {1, 0, 1, 0, 0, 0, 1}),
        Sample(1700000002, 4, 0.001, 3, {1, 1, 1, 1, 1, 1, 1}),
    };
    // An alarm of type 7 on the second row, handed to Keep below as a pointer with a count of 1.
    const AlarmEntry alarm{7, kept[1]};
    CHistoryWriterHeldRows held(10);
    held.Keep(kept, {&alarm, 1});
    const std::vector<HistorySample> history = held.History();
    ASSERT_EQ(history.size(), kept.size());
    for (size_t i = 0; i < kept.size(); ++i) {
        EXPECT_EQ(history[i].stime, kept[i].stime) << i;
        EXPECT_EQ(history[i].station, kept[i].station) << i;
        EXPECT_EQ(history[i].deviceId, kept[i].deviceId) << i;
        EXPECT_EQ(history[i].channelId, kept[i].channelId) << i;
        EXPECT_EQ(history[i].pv, kept[i].pv) << i;
        EXPECT_EQ(history[i].decimals, kept[i].decimals) << i;
        EXPECT_EQ(history[i].alarmBits, kept[i].alarmBits) << i;
    }
    ASSERT_EQ(held.Alarms().size(), 1u);
    EXPECT_EQ(held.Alarms()[0].type, 7u);
    EXPECT_EQ(held.Alarms()[0].sample.stime, 1700000001);
}

// Past the bound the oldest history rows go first, then the oldest alarms.
TEST(HistoryWriterHeldRows, KeepTheNewestUpToTheirBound)
{
    CHistoryWriterHeldRows held(3);
    const std::vector<HistorySample> rows = {Sample(1, 1, 0, 1, {}), Sample(2, 1, 0, 1, {}), Sample(3, 1, 0, 1, {})};
    const std::vector<AlarmEntry> alarms = {{1, rows[0]}, {2, rows[1]}};
    // Bound 3 with 3 rows and 2 alarms is 5 in all: the two oldest rows go, leaving the row at
    // stime 3 and both alarms.
    held.Keep(rows, alarms);
    ASSERT_EQ(held.History().size(), 1u);
    EXPECT_EQ(held.History()[0].stime, 3);
    ASSERT_EQ(held.Alarms().size(), 2u);
    // Two more alarms make 1 + 4 = 5: the last history row goes, then the alarm of type 1, leaving
    // types 2, 3 and 4.
    held.Keep({}, std::vector<AlarmEntry>{{3, rows[2]}, {4, rows[2]}});
    EXPECT_TRUE(held.History().empty());
    ASSERT_EQ(held.Alarms().size(), 3u);
    EXPECT_EQ(held.Alarms()[0].type, 2u);
}
