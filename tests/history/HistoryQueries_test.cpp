/*
 * Tests the series drawing, the device and channel lists and the alarm queries against rows that
 * the fixtures log. Most history tests run their checks twice, first on the bare table and then
 * after CreateHistoryIndexes, and expect the same rows in the same order both times. The braced
 * options after a time range carry a slice count and a cancel flag. AlarmQueriesTest gives each
 * alarm row its own number as its value, so a query's result reads back as a list of row numbers.
 */
#include "HistoryDbFixture.h"
#include "history/AlarmQueries.h"
#include "history/HistoryDb.h"
#include "history/HistoryIndexes.h"
#include "history/HistoryInserts.h"
#include "history/HistoryQueries.h"
#include "platform/OleDate.h"

#include <array>

namespace {

constexpr int64_t kT0 = 1700000000;

// Station 1: devices 1 and 2 with channels 1..3, three snapshots 60 s apart; station 2:
// device 1 channel 1 once. pv = device * 100 + channel * 10 + snapshot.
class HistoryQueriesTest : public HistoryDbFixture {
protected:
    void SetUp() override
    {
        HistoryDbFixture::SetUp();
        // Each snapshot is logged as one batch of six rows; device 2 channel 3 at snapshot 1 gets
        // pv 200 + 30 + 1 = 231.
        for (int snapshot = 0; snapshot < 3; ++snapshot) {
            std::vector<HistorySample> rows;
            for (uint32_t device = 1; device <= 2; ++device) {
                for (uint32_t channel = 1; channel <= 3; ++channel) {
                    rows.push_back(MakeSample(kT0 + 60 * snapshot, device, channel,
                                              device * 100 + channel * 10 + snapshot, 1));
                }
            }
            ASSERT_TRUE(LogRows(rows));
        }
        // This row shares its time, device and channel with station 1's first row, so a query that
        // drops the station condition would pick it up.
        HistorySample other = MakeSample(kT0, 1, 1, 999, 1);
        other.station = 2;
        ASSERT_TRUE(LogRows(std::array{other}));
    }

    static std::vector<double> Values(const HistorySeries& s) { return s.values; }
};

// Every slice of a drawing gives its lowest and its highest value, in the order they were logged.
TEST_F(HistoryQueriesTest, SeriesConditionsSelectTheRowsOfEachSlice)
{
    const struct {
        uint32_t station, deviceId, channelId;
        int64_t start, end;
        std::vector<double> values;
    } cases[] = {
        // Device 2 channel 3, every time.
        {1, 2, 3, 0, 0, {230, 231, 232}},
        // Device 2, every channel: three rows at each time.
        {1, 2, 0, 0, 0, {210, 230, 211, 231, 212, 232}},
        // A channel without a device selects every row of the station.
        {1, 0, 3, kT0 + 120, kT0 + 120, {112, 232}},
        // The time range includes both ends.
        {1, 1, 2, kT0 + 60, kT0 + 120, {121, 122}},
        {2, 0, 0, 0, 0, {999}},
        // The end alone adds no time condition.
        {1, 1, 1, 0, kT0, {110, 111, 112}},
    };
    // The indexes are created only before the second round and are kept, so the second round reads
    // through them.
    for (bool indexed : {false, true}) {
        if (indexed) {
            CreateHistoryIndexes();
        }
        for (const auto& c : cases) {
            HistorySeries series;
            series.station = c.station;
            series.deviceId = c.deviceId;
            series.channelId = c.channelId;
            ASSERT_TRUE(QueryHistorySeries(series, c.start, c.end));
            EXPECT_EQ(Values(series), c.values)
                << indexed << " " << c.station << "/" << c.deviceId << "/" << c.channelId;
        }
    }
}

// However many rows a slice holds, its peaks are drawn; a cancel ends the query.
TEST_F(HistoryQueriesTest, DrawingKeepsThePeaksOfEverySliceAndStopsWhenCancelled)
{
    std::vector<HistorySample> rows;
    for (int i = 0; i < 1000; ++i) {
        // 1000 rows one second apart on device 7, all 20 except row 345 at 99 and row 777 at -5.
        rows.push_back(MakeSample(kT0 + 1000 + i, 7, 1, i == 345 ? 99 : i == 777 ? -5 : 20, 1));
    }
    ASSERT_TRUE(LogRows(rows));
    for (bool indexed : {false, true}) {
        if (indexed) {
            CreateHistoryIndexes();
        }
        HistorySeries series;
        series.deviceId = 7;
        series.channelId = 1;
        // 10 slices over 1000 rows give 100 rows a slice, so slice 3 holds times 1300 to 1399: its
        // lowest, 20 at 1300, comes before its highest, 99 at 1345.
        ASSERT_TRUE(QueryHistorySeries(series, 0, 0, {10, nullptr}));
        EXPECT_EQ(series.rows, 1000u);
        // A flat slice is one point; slices 3 and 7 (rows 300 to 399, 700 to 799) give their
        // lowest and highest in the order they were logged; the line ends at the last row.
        const std::vector<std::pair<int64_t, double>> points = {
            {1000, 20}, {1100, 20}, {1200, 20}, {1300, 20}, {1345, 99}, {1400, 20}, {1500, 20},
            {1600, 20}, {1700, 20}, {1777, -5}, {1800, 20}, {1900, 20}, {1999, 20}};
        ASSERT_EQ(series.Count(), points.size()) << indexed;
        for (size_t i = 0; i < points.size(); ++i) {
            EXPECT_EQ(series.times[i], OleDateFromUnixTime(kT0 + points[i].first)) << i;
            EXPECT_EQ(series.values[i], points[i].second) << i;
        }
        EXPECT_TRUE(series.lineStarts.empty());

        // The flag is already set when the query starts, so it fails and adds no point.
        const std::atomic<bool> cancel{true};
        HistorySeries cancelled;
        cancelled.deviceId = 7;
        cancelled.channelId = 1;
        EXPECT_FALSE(QueryHistorySeries(cancelled, 0, 0, {10, &cancel}));
        EXPECT_EQ(cancelled.Count(), 0u);
    }
}

// By index seeks where the index is, by one scan where it is not: the same lists.
TEST_F(HistoryQueriesTest, DevicesAndChannelsAreListedWithOrWithoutTheIndexes)
{
    // Alarms are logged for device 9 before device 4; the alarm list comes back sorted and stays
    // apart from the history devices 1 and 2.
    ASSERT_TRUE(LogRows({}, std::array{AlarmEntry{2, MakeSample(kT0, 9, 1, 20)}}));
    ASSERT_TRUE(LogRows({}, std::array{AlarmEntry{3, MakeSample(kT0, 4, 1, 20)}}));
    for (bool indexed : {false, true}) {
        if (indexed) {
            CreateHistoryIndexes();
        }
        // The lists start with entries that the results no longer hold, so each call replaces its
        // list rather than appending to it.
        std::vector<int> devices{77};
        ASSERT_TRUE(ListHistoryDevices(devices));
        EXPECT_EQ(devices, (std::vector<int>{1, 2})) << indexed;
        ASSERT_TRUE(ListAlarmDevices(devices));
        EXPECT_EQ(devices, (std::vector<int>{4, 9})) << indexed;
        std::vector<HistoryChannel> channels{{9, 9}};
        // The first argument picks a device, 0 for every device; station 2's row for device 1
        // channel 1 adds no second pair.
        ASSERT_TRUE(ListHistoryChannels(0, channels));
        EXPECT_EQ(channels, (std::vector<HistoryChannel>{{1, 1}, {1, 2}, {1, 3}, {2, 1}, {2, 2}, {2, 3}})) << indexed;
        ASSERT_TRUE(ListHistoryChannels(2, channels));
        EXPECT_EQ(channels, (std::vector<HistoryChannel>{{2, 1}, {2, 2}, {2, 3}})) << indexed;
        // Device 5 has no rows, so the list comes back empty and the call still succeeds.
        ASSERT_TRUE(ListHistoryChannels(5, channels));
        EXPECT_TRUE(channels.empty()) << indexed;
    }
}

TEST_F(HistoryQueriesTest, SeriesPointsAreLocalOleDatesWithTheirExtremes)
{
    HistorySeries series;
    series.deviceId = 1;
    series.channelId = 1;
    // Both ends are included, so snapshots 0 and 1 match: pv 110 and 111.
    ASSERT_TRUE(QueryHistorySeries(series, kT0, kT0 + 60));
    ASSERT_EQ(series.Count(), 2u);
    EXPECT_EQ(series.times[0], OleDateFromUnixTime(kT0));
    EXPECT_EQ(series.times[1], OleDateFromUnixTime(kT0 + 60));
    // The extremes start from the record's values: a minimum of 0 stays with positive values.
    EXPECT_EQ(series.minValue, 0);
    // The maximum is the second point's 111, so maxTime is that point's time.
    EXPECT_EQ(series.maxValue, 111);
    EXPECT_EQ(series.minTime, series.times[0]);
    EXPECT_EQ(series.maxTime, series.times[1]);
}

TEST_F(HistoryQueriesTest, NoMatchLeavesTheSeriesUnchanged)
{
    HistorySeries series;
    series.deviceId = 1;
    // A preset maximum shows that a query matching nothing leaves the extremes as they were.
    series.maxValue = 5;
    // A start without an end matches nothing.
    ASSERT_TRUE(QueryHistorySeries(series, kT0, 0));
    EXPECT_EQ(series.Count(), 0u);
    EXPECT_EQ(series.maxValue, 5);
}

TEST_F(HistoryQueriesTest, SeriesListsQueryEveryEntry)
{
    HistorySeriesList list;
    list.push_back(std::make_unique<HistorySeries>());
    // The null entry is skipped while the entries on either side of it are filled in.
    list.push_back(nullptr);
    list.push_back(std::make_unique<HistorySeries>());
    list[0]->deviceId = 1;
    list[0]->channelId = 1;
    list[2]->deviceId = 2;
    list[2]->channelId = 2;
    ASSERT_TRUE(QueryHistorySeriesList(list, 0, 0));
    EXPECT_EQ(list[0]->values, (std::vector<double>{110, 111, 112}));
    EXPECT_EQ(list[2]->values, (std::vector<double>{220, 221, 222}));
    ClearSeriesList(list);
    EXPECT_TRUE(list.empty());

    // A list holding only null entries fails, while an empty list succeeds even after the database
    // is closed.
    HistorySeriesList onlyEmpty(2);
    EXPECT_FALSE(QueryHistorySeriesList(onlyEmpty, 0, 0));
    CloseHistoryDb();
    HistorySeriesList none;
    EXPECT_TRUE(QueryHistorySeriesList(none, 0, 0));
}

TEST_F(HistoryQueriesTest, EveryQueryFailsWhileClosed)
{
    CloseHistoryDb();
    // After the close each query fails and leaves its output as it was: the device list keeps its
    // 77.
    std::vector<int> devices{77};
    EXPECT_FALSE(ListHistoryDevices(devices));
    EXPECT_EQ(devices, std::vector<int>{77});
    HistorySeries series;
    EXPECT_FALSE(QueryHistorySeries(series, 0, 0));
    std::vector<AlarmRecord> records;
    EXPECT_FALSE(QueryAlarmRecords(records, {}, 0, 0, {}));
    EXPECT_TRUE(records.empty());
}

TEST(SeriesRecord, PointsBeyondTheCountAreIgnored)
{
    HistorySeries series;
    ASSERT_TRUE(ResizeSeries(series, 2));
    // Index 2 is past the two points, so values and maxValue stay 0.
    AddSeriesPoint(series, 2, 45000.0, 7);
    EXPECT_EQ(series.values, (std::vector<double>{0, 0}));
    EXPECT_EQ(series.maxValue, 0);
    // A size of 2^62 points is refused, and the series is left with no points.
    EXPECT_FALSE(ResizeSeries(series, size_t{1} << 62));
    EXPECT_EQ(series.Count(), 0u);
}

TEST(AlarmTypeFilter, JoinsTheTypesWithOr)
{
    // No types gives an empty filter; each type becomes "type = N", and they are joined by OR with
    // a space at each end.
    EXPECT_EQ(BuildAlarmTypeFilter({}), "");
    EXPECT_EQ(BuildAlarmTypeFilter({7}), " type = 7 ");
    EXPECT_EQ(BuildAlarmTypeFilter({1, 3, 7}), " type = 1 OR type = 3 OR type = 7 ");
}

// Alarm rows 1..5: (time offset, station, device, channel, type); each row's value is its number.
class AlarmQueriesTest : public HistoryDbFixture {
protected:
    void SetUp() override
    {
        HistoryDbFixture::SetUp();
        const struct {
            int64_t offset;
            uint32_t station, device, channel, type;
        } rows[] = {{0, 1, 1, 1, 1}, {0, 1, 1, 2, 7}, {60, 1, 2, 1, 3}, {120, 2, 1, 1, 1}, {180, 1, 1, 1, 7}};
        int number = 0;
        for (const auto& r : rows) {
            HistorySample sample = MakeSample(kT0 + r.offset, r.device, r.channel, ++number, 0);
            sample.station = r.station;
            ASSERT_TRUE(LogRows({}, std::array{AlarmEntry{r.type, sample}}));
        }
    }

    static std::vector<int> RowsOf(const std::vector<AlarmRecord>& records)
    {
        std::vector<int> rows;
        for (const AlarmRecord& r : records) {
            rows.push_back(static_cast<int>(r.value));
        }
        return rows;
    }
};

TEST_F(AlarmQueriesTest, EveryFormOfConditionTimeRangeAndTypes)
{
    using Kind = AlarmCondition::Kind;
    const struct {
        AlarmCondition condition;
        int64_t start, end;
        std::vector<uint32_t> types;
        std::vector<int> rows;
    } cases[] = {
        {{}, 0, 0, {}, {1, 2, 3, 4, 5}},
        {{}, 0, 0, {7}, {2, 5}},
        {{}, kT0 + 60, kT0 + 120, {}, {3, 4}},
        {{}, kT0, kT0 + 120, {1, 3}, {1, 3, 4}},
        {{Kind::Station, 2}, 0, 0, {}, {4}},
        {{Kind::Device, 0, 1}, 0, 0, {1}, {1, 4}},
        {{Kind::DeviceChannel, 0, 1, 1}, kT0, kT0 + 120, {}, {1, 4}},
        {{Kind::DeviceChannel, 0, 1, 1}, kT0, kT0 + 180, {7}, {5}},
        // Unlike the history query, an end alone gives a time range here.
        {{}, 0, kT0 + 60, {}, {1, 2, 3}},
    };
    // Row 4 is on station 2, yet the Device and DeviceChannel cases still return it, so those
    // conditions ignore the station; with types 1 and 3 from kT0 to kT0+120 the matches are rows
    // 1, 3 and 4, and row 5 at kT0+180 falls outside.
    for (const auto& c : cases) {
        std::vector<AlarmRecord> records;
        ASSERT_TRUE(QueryAlarmRecords(records, c.condition, c.start, c.end, c.types));
        EXPECT_EQ(RowsOf(records), c.rows) << static_cast<int>(c.condition.kind) << " " << c.start << "-" << c.end;
    }
}

TEST_F(AlarmQueriesTest, RecordsCarryEveryColumnAndAreAppended)
{
    // The vector starts with one default record and the query appends to it, so device 2's single
    // match is at index 1.
    std::vector<AlarmRecord> records(1);
    ASSERT_TRUE(QueryAlarmRecords(records, {AlarmCondition::Kind::Device, 0, 2}, 0, 0, {}));
    ASSERT_EQ(records.size(), 2u);
    const AlarmRecord& r = records[1];
    EXPECT_EQ(r.stime, kT0 + 60);
    EXPECT_EQ(r.station, 1u);
    EXPECT_EQ(r.deviceId, 2u);
    EXPECT_EQ(r.channelId, 1u);
    EXPECT_EQ(r.type, 3u);
    EXPECT_EQ(r.value, 3);
}

}  // namespace

// Without the index, many series are drawn in one pass over the table: the same drawing as one by one.
TEST_F(HistoryQueriesTest, ManySeriesInOnePassDrawAsEachAlone)
{
    std::vector<HistorySample> rows;
    // 500 steps of 8 channels on device 3 give 4000 rows; time kT0 + 7i + channel keeps every time
    // distinct, and values cycle through (i * channel) % 37.
    for (int i = 0; i < 500; ++i) {
        for (uint32_t channel = 1; channel <= 8; ++channel) {
            rows.push_back(MakeSample(kT0 + 7 * i + channel, 3, channel, (i * channel) % 37, 1));
        }
    }
    ASSERT_TRUE(LogRows(rows));
    HistorySeriesList list;
    for (uint32_t channel = 1; channel <= 8; ++channel) {
        list.push_back(std::make_unique<HistorySeries>());
        list.back()->deviceId = 3;
        list.back()->channelId = channel;
    }
    ASSERT_TRUE(QueryHistorySeriesList(list, 0, 0, {50, nullptr}));
    // Each series drawn in the list must equal its channel queried alone with the same 50 slices,
    // in times, values and line starts, and each must count all 500 of its rows.
    for (const auto& drawn : list) {
        HistorySeries alone;
        alone.deviceId = 3;
        alone.channelId = drawn->channelId;
        ASSERT_TRUE(QueryHistorySeries(alone, 0, 0, {50, nullptr}));
        EXPECT_EQ(drawn->rows, 500u);
        EXPECT_EQ(drawn->times, alone.times) << drawn->channelId;
        EXPECT_EQ(drawn->values, alone.values) << drawn->channelId;
        EXPECT_EQ(drawn->lineStarts, alone.lineStarts) << drawn->channelId;
    }
    const std::atomic<bool> cancel{true};
    // With the cancel flag already set, the whole list query fails.
    EXPECT_FALSE(QueryHistorySeriesList(list, 0, 0, {50, &cancel}));
}
