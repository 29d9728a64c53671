// Range drawings against a reference computed from the logged rows themselves.
#include "HistoryDbFixture.h"
#include "history/HistoryDb.h"
#include "history/HistoryIndexes.h"
#include "history/HistoryInserts.h"
#include "history/HistoryQueries.h"
#include "history/LoggingPauses.h"
#include "platform/OleDate.h"

#include <algorithm>
#include <map>
#include <random>

namespace {

constexpr int64_t kT0 = 1700000000;

struct Row {
    int64_t stime;
    uint32_t station, device, channel;
    double pv;
};

struct Drawing {
    uint64_t rows = 0;
    std::vector<double> times, values;
    std::vector<uint32_t> lineStarts;
};

bool Selects(const HistorySeries& s, const Row& r)
{
    return r.station == s.station && (s.deviceId == 0 || r.device == s.deviceId) &&
           (s.deviceId == 0 || s.channelId == 0 || r.channel == s.channelId);
}

// The drawing by definition: the selected rows in the range cut into at most `columns` equal
// slices of whole seconds from the first to the last row. A line breaks before a slice where
// logging paused between the slice's first row and the row before it; each slice gives its
// lowest and highest value (each at the earliest time it was logged) in time order, and a
// line begins at its first row (the lowest value of that time) and ends at its last (the
// highest).
Drawing Reference(const std::vector<Row>& log, const HistorySeries& s, int64_t start, int64_t end, unsigned columns)
{
    std::vector<Row> rows;
    for (const Row& r : log) {
        if (Selects(s, r) && (start == 0 || (r.stime >= start && r.stime <= end))) {
            rows.push_back(r);
        }
    }
    Drawing d;
    if (rows.empty()) {
        return d;
    }
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.stime < b.stime; });
    std::vector<double> distinct;
    for (const Row& r : rows) {
        if (distinct.empty() || distinct.back() != static_cast<double>(r.stime)) {
            distinct.push_back(static_cast<double>(r.stime));
        }
    }
    const int64_t first = rows.front().stime;
    const int64_t last = rows.back().stime;
    const int64_t width = std::max<int64_t>((last - first + columns) / columns, 1);
    std::map<int64_t, std::vector<Row>> slices;
    for (const Row& r : rows) {
        slices[(r.stime - first) / width].push_back(r);
    }
    const auto pausedBefore = [&](const std::vector<Row>& in) {
        const size_t at = static_cast<size_t>(
            std::lower_bound(distinct.begin(), distinct.end(), static_cast<double>(in.front().stime)) - distinct.begin());
        return at > 0 && PausedBefore(distinct, at);
    };
    const auto put = [&d](int64_t stime, double value) {
        const double t = OleDateFromUnixTime(stime);
        if (d.times.empty() || d.times.back() != t || d.values.back() != value) {
            d.times.push_back(t);
            d.values.push_back(value);
        }
    };
    for (auto it = slices.begin(); it != slices.end(); ++it) {
        const std::vector<Row>& in = it->second;
        const auto next = std::next(it);
        const bool begins = it == slices.begin() || pausedBefore(in);
        const bool ends = next == slices.end() || pausedBefore(next->second);
        const Row* low = &in[0];
        const Row* high = &in[0];
        double firstValue = in.front().pv;
        double lastValue = in.back().pv;
        for (const Row& r : in) {
            low = r.pv < low->pv ? &r : low;
            high = r.pv > high->pv ? &r : high;
            firstValue = r.stime == in.front().stime ? std::min(firstValue, r.pv) : firstValue;
            lastValue = r.stime == in.back().stime ? std::max(lastValue, r.pv) : lastValue;
        }
        if (begins && it != slices.begin()) {
            d.lineStarts.push_back(static_cast<uint32_t>(d.times.size()));
        }
        if (begins) {
            put(in.front().stime, firstValue);
        }
        const Row* earlier = low->stime <= high->stime ? low : high;
        const Row* later = earlier == low ? high : low;
        put(earlier->stime, earlier->pv);
        put(later->stime, later->pv);
        if (ends) {
            put(in.back().stime, lastValue);
        }
        d.rows += in.size();
    }
    return d;
}

// Six channels, each logged at its own pace with a few stops, short and long, and one row of
// station 2.
class HistoryRangeQueriesTest : public HistoryDbFixture {
protected:
    void SetUp() override
    {
        HistoryDbFixture::SetUp();
        std::mt19937 random(28);
        const int64_t paces[] = {1, 7, 60, 2, 13, 30};
        int serial = 0;
        for (uint32_t device = 1; device <= 3; ++device) {
            for (uint32_t channel = 1; channel <= 2; ++channel) {
                const int64_t pace = paces[serial++];
                int64_t t = kT0 + static_cast<int64_t>(random() % 100);
                for (int i = 0; i < 2000; ++i) {
                    t += pace;
                    if (i % 500 == 499) {
                        t += pace * 40 + 120 + static_cast<int64_t>(random() % 3000);  // a stop
                    } else if (i % 500 == 199) {
                        t += pace * 5;  // six paces apart
                    } else if (i % 500 == 299) {
                        t += pace * 4;  // five paces apart
                    }
                    m_log.push_back({t, 1, device, channel, static_cast<double>(random() % 1000) / 10});
                }
            }
        }
        m_log.push_back({kT0 + 500, 2, 1, 1, 77.5});
        std::vector<HistorySample> samples;
        for (const Row& r : m_log) {
            HistorySample s = MakeSample(r.stime, r.device, r.channel, r.pv, 1);
            s.station = r.station;
            samples.push_back(s);
        }
        ASSERT_TRUE(LogRows(samples));
        for (const Row& r : m_log) {
            m_lastTime = std::max(m_lastTime, r.stime);
        }
    }

    static void ExpectDrawing(const HistorySeries& got, const Drawing& want, const std::string& what)
    {
        EXPECT_EQ(got.rows, want.rows) << what;
        EXPECT_EQ(got.times, want.times) << what;
        EXPECT_EQ(got.values, want.values) << what;
        EXPECT_EQ(got.lineStarts, want.lineStarts) << what;
    }

    std::vector<Row> m_log;
    int64_t m_lastTime = 0;
};

struct RangeCase {
    uint32_t station, device, channel;
    int64_t start, end;
    unsigned columns;
};

}  // namespace

TEST_F(HistoryRangeQueriesTest, DrawingsMatchTheReferenceOverEveryRangeAndWidth)
{
    std::vector<RangeCase> cases = {
        {1, 1, 1, 0, 0, 4000},                 // all dates, finer than the rows
        {1, 2, 1, 0, 0, 50},                   // all dates, many rows a slice
        {1, 3, 2, kT0, kT0 + 86400, 1},        // one slice
        {1, 1, 2, kT0 + 9000, kT0 + 9000, 10}, // one second
        {1, 2, 2, kT0 - 5000, kT0 + 200, 7},   // the range begins before the log
        {1, 2, 0, kT0 + 100, kT0 + 20000, 300},  // every channel of a device
        {1, 0, 0, kT0 + 400, kT0 + 600, 30},   // every device
        {2, 0, 0, 0, 0, 100},                  // the other station
        {1, 3, 1, kT0 + 10'000'000, kT0 + 10'000'100, 100},  // after the log: nothing
    };
    std::mt19937 random(7);
    const unsigned widths[] = {1, 3, 10, 64, 400, 1200, 4000};
    for (int i = 0; i < 40; ++i) {
        const int64_t a = kT0 + static_cast<int64_t>(random() % static_cast<uint64_t>(m_lastTime - kT0 + 200));
        const int64_t b = a + static_cast<int64_t>(random() % 40000);
        cases.push_back({1, 1 + static_cast<uint32_t>(random() % 3), 1 + static_cast<uint32_t>(random() % 2), a, b,
                         widths[random() % std::size(widths)]});
    }
    for (bool indexed : {false, true}) {
        if (indexed) {
            CreateHistoryIndexes();
        }
        for (const RangeCase& c : cases) {
            HistorySeries series;
            series.station = c.station;
            series.deviceId = c.device;
            series.channelId = c.channel;
            ASSERT_TRUE(QueryHistorySeries(series, c.start, c.end, {c.columns, nullptr}));
            const std::string what = std::to_string(indexed) + " " + std::to_string(c.station) + "/" +
                                     std::to_string(c.device) + "/" + std::to_string(c.channel) + " " +
                                     std::to_string(c.start - kT0) + "+" + std::to_string(c.end - c.start) + " " +
                                     std::to_string(c.columns);
            ExpectDrawing(series, Reference(m_log, series, c.start, c.end, c.columns), what);
        }
    }
}

// A list of every channel draws each as it would be drawn alone, through the index as well as
// in one pass over the table without it.
TEST_F(HistoryRangeQueriesTest, ListsOfSeriesMatchTheReference)
{
    const std::pair<int64_t, int64_t> ranges[] = {{0, 0}, {kT0 + 3000, kT0 + 30000}, {kT0 + 1, kT0 + 2}};
    for (bool indexed : {false, true}) {
        if (indexed) {
            CreateHistoryIndexes();
        }
        for (const auto& [start, end] : ranges) {
            HistorySeriesList list;
            for (uint32_t device = 1; device <= 3; ++device) {
                for (uint32_t channel = 1; channel <= 2; ++channel) {
                    list.push_back(std::make_unique<HistorySeries>());
                    list.back()->deviceId = device;
                    list.back()->channelId = channel;
                }
            }
            list.push_back(std::make_unique<HistorySeries>());  // every row of station 1
            ASSERT_TRUE(QueryHistorySeriesList(list, start, end, {500, nullptr}));
            for (const auto& series : list) {
                ExpectDrawing(*series, Reference(m_log, *series, start, end, 500),
                              std::to_string(indexed) + " " + std::to_string(series->deviceId) + "/" +
                                  std::to_string(series->channelId) + " from " + std::to_string(start));
            }
        }
    }
}
