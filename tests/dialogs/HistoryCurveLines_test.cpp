// The history curve through the whole path, rows → query → chart → painted pixels, at the sizes
// users draw it: steady logging is one thin connected line, a pause is a break, and every column
// that holds a row is inked.
#include "dialogs/DlgHistoryChart.h"

#include "HistoryDialogTestSupport.h"
#include "controls/ChartCtrl.h"
#include "controls/ChartPolyline.h"
#include "dialogs/LiveCurveSeries.h"
#include "framework/QtColor.h"
#include "history/HistoryInserts.h"
#include "platform/OleDate.h"
#include "ChartPicture.h"

#include <QComboBox>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int64_t kDay = 86400;

// Rows every `period` seconds from `from` through `to`, after kT0.
struct Run {
    int64_t from, to, period;
};
// Runs that follow each other without a pause form one stretch; stretches are apart by pauses.
using Stretch = std::vector<Run>;

struct LogCase {
    std::string name;
    std::vector<Stretch> stretches;
};

std::vector<LogCase> LogCases()
{
    return {
        {"1 s over 2 h", {{{0, 7199, 1}}}},
        {"hourly over 2 days", {{{0, 2 * kDay, 3600}}}},
        {"1 s over a day", {{{0, kDay - 1, 1}}}},
        {"1 s over a week", {{{0, 7 * kDay - 1, 1}}}},
        {"10 s over 8 days", {{{0, 8 * kDay - 10, 10}}}},
        {"60 s over 30 days", {{{0, 30 * kDay - 60, 60}}}},
        {"1 s for a day, then 60 s for three days", {{{0, kDay - 1, 1}, {kDay + 59, 4 * kDay - 1, 60}}}},
        {"a 1 h pause inside a day of 1 s", {{{0, kDay / 2 - 1, 1}}, {{kDay / 2 + 3600, kDay - 1, 1}}}},
        {"a lone reading a day after the rest", {{{0, kDay - 1, 1}}, {{2 * kDay, 2 * kDay, 1}}}},
        {"2 h of 1 s, lone readings 13 h and 37 h later",
         {{{0, 7199, 1}}, {{7199 + 13 * 3600, 7199 + 13 * 3600, 1}}, {{7199 + 37 * 3600, 7199 + 37 * 3600, 1}}}},
        {"a lone reading, 6 h later a day of 1 s", {{{0, 0, 1}}, {{6 * 3600, 6 * 3600 + kDay - 1, 1}}}},
    };
}

// A temperature that wanders over the day with a little noise.
double ValueAt(int64_t t)
{
    return 30 + 12 * std::sin(static_cast<double>(t) / 5000.0) + static_cast<double>((t * 7919) % 11) / 10.0;
}

std::vector<int64_t> TimesOf(const Stretch& stretch)
{
    std::vector<int64_t> times;
    for (const Run& run : stretch) {
        for (int64_t t = run.from; t <= run.to; t += run.period) {
            times.push_back(t);
        }
    }
    return times;
}

class HistoryCurveLinesTest : public HistoryDialogFixture<CDlgHistoryChart> {
protected:
    HistoryCurveLinesTest() : HistoryDialogFixture("History") {}

    // Case i goes to device i + 1, channel 1.
    static void FillLog(const std::vector<LogCase>& cases)
    {
        std::vector<HistorySample> samples;
        for (size_t i = 0; i < cases.size(); ++i) {
            for (const Stretch& stretch : cases[i].stretches) {
                for (int64_t t : TimesOf(stretch)) {
                    samples.push_back(Sample(kT0 + t, static_cast<uint32_t>(i + 1), 1, ValueAt(t)));
                }
            }
        }
        ASSERT_TRUE(WriteRowsStraight(samples));
    }
};

// The pixels the curve changed: the chart drawn with and without it.
std::vector<std::vector<bool>> InkOf(CDlgHistoryChart& dialog)
{
    CChartLineSerie* curve = dialog.Curves().at(0);
    const QImage with = FinishedPicture(*dialog.Chart()).copy();
    curve->SetVisible(false);
    const QImage without = FinishedPicture(*dialog.Chart()).copy();
    curve->SetVisible(true);
    std::vector<std::vector<bool>> ink(static_cast<size_t>(with.width()), std::vector<bool>(with.height(), false));
    for (int x = 0; x < with.width(); ++x) {
        for (int y = 0; y < with.height(); ++y) {
            ink[x][y] = with.pixel(x, y) != without.pixel(x, y);
        }
    }
    return ink;
}

bool Inked(const std::vector<std::vector<bool>>& ink, int x)
{
    return x >= 0 && x < static_cast<int>(ink.size()) && std::find(ink[x].begin(), ink[x].end(), true) != ink[x].end();
}

// Whether the ink of columns first .. last is one 8-connected line.
bool OneConnectedLine(const std::vector<std::vector<bool>>& ink, int first, int last)
{
    std::vector<std::pair<int, int>> todo;
    std::vector<std::vector<bool>> seen(ink.size(), std::vector<bool>(ink.empty() ? 0 : ink[0].size(), false));
    size_t total = 0;
    for (int x = first; x <= last; ++x) {
        for (size_t y = 0; y < ink[x].size(); ++y) {
            if (ink[x][y]) {
                ++total;
                if (todo.empty() && total == 1) {
                    todo.push_back({x, static_cast<int>(y)});
                    seen[x][y] = true;
                }
            }
        }
    }
    size_t reached = 0;
    while (!todo.empty()) {
        const auto [x, y] = todo.back();
        todo.pop_back();
        ++reached;
        for (int nx = std::max(x - 1, first); nx <= std::min(x + 1, last); ++nx) {
            for (int ny = std::max(y - 1, 0); ny <= std::min<int>(y + 1, static_cast<int>(ink[nx].size()) - 1); ++ny) {
                if (ink[nx][ny] && !seen[nx][ny]) {
                    seen[nx][ny] = true;
                    todo.push_back({nx, ny});
                }
            }
        }
    }
    return total > 0 && reached == total;
}

}  // namespace

TEST_F(HistoryCurveLinesTest, SteadyLoggingIsOneThinLineAndPausesAreBreaksAtEverySize)
{
    const std::vector<LogCase> cases = LogCases();
    FillLog(cases);
    auto dialog = Open();
    const QSize ownSize = dialog->size();
    for (const QSize size : {QSize(1600, 900), ownSize}) {
        dialog->resize(size);
        for (size_t i = 0; i < cases.size(); ++i) {
            const LogCase& c = cases[i];
            const std::string what = c.name + " at " + std::to_string(size.width()) + "x" +
                                     std::to_string(size.height());
            dialog->DeviceCombo()->setCurrentIndex(static_cast<int>(i + 1));
            dialog->ChannelCombo()->setCurrentIndex(1);
            Query(*dialog);
            ASSERT_TRUE(dialog->Curves().at(0)) << what;
            const auto ink = InkOf(*dialog);
            const CChartAxis* times = dialog->Chart()->GetBottomAxis();
            const CChartAxis* values = dialog->Chart()->GetLeftAxis();
            const auto columnOf = [times](int64_t t) { return times->ValueToScreen(OleDateFromUnixTime(kT0 + t)); };

            // The rows of each column, as the rows of the values they span.
            std::map<int, std::pair<int, int>> rowsOfColumn;
            std::vector<std::pair<int, int>> stretchColumns;
            for (const Stretch& stretch : c.stretches) {
                const std::vector<int64_t> stretchTimes = TimesOf(stretch);
                for (int64_t t : stretchTimes) {
                    const int y = values->ValueToScreen(ValueAt(t));
                    auto [it, added] = rowsOfColumn.try_emplace(columnOf(t), y, y);
                    it->second = {std::min(it->second.first, y), std::max(it->second.second, y)};
                }
                stretchColumns.push_back({columnOf(stretchTimes.front()), columnOf(stretchTimes.back())});
            }
            // Every reading lies inside the frame with room for its mark.
            const Rect plot = dialog->Chart()->PlottingRect();
            for (const auto& [x, rows] : rowsOfColumn) {
                ASSERT_TRUE(Inked(ink, x)) << what << ": column " << x << " holds rows";
                EXPECT_TRUE(x - kLoneMarkColumns / 2 > plot.left && x + kLoneMarkColumns / 2 < plot.right &&
                            rows.first - kLoneMarkRows / 2 > plot.top && rows.second + kLoneMarkRows / 2 < plot.bottom)
                    << what << ": column " << x << " at the frame";
            }
            // A stretch in one column is a mark as wide as a lone mark.
            for (auto& [first, last] : stretchColumns) {
                if (first == last) {
                    first -= kLoneMarkColumns / 2;
                    last += kLoneMarkColumns / 2;
                    for (int x = first; x <= last; ++x) {
                        EXPECT_TRUE(Inked(ink, x)) << what << ": column " << x << " of a lone mark";
                    }
                }
            }
            for (size_t s = 0; s < stretchColumns.size(); ++s) {
                const auto [first, last] = stretchColumns[s];
                EXPECT_TRUE(OneConnectedLine(ink, first, last)) << what << ": stretch " << s;
                if (s > 0) {
                    for (int x = stretchColumns[s - 1].second + 1; x < first; ++x) {
                        ASSERT_FALSE(Inked(ink, x)) << what << ": column " << x << " in the pause before stretch " << s;
                    }
                }
            }
            ASSERT_FALSE(Inked(ink, stretchColumns.front().first - 1)) << what;
            ASSERT_FALSE(Inked(ink, stretchColumns.back().second + 1)) << what;
            // Thin: a column's ink stays within the values logged in it, in the two columns on
            // either side and in the nearest columns with readings (a line between two readings
            // crosses the columns between them), give or take a blended pixel and the rows of a
            // lone mark.
            for (auto it = rowsOfColumn.begin(); it != rowsOfColumn.end(); ++it) {
                const int x = it->first;
                int low = it->second.first;
                int high = it->second.second;
                const auto widen = [&](std::map<int, std::pair<int, int>>::const_iterator near) {
                    low = std::min(low, near->second.first);
                    high = std::max(high, near->second.second);
                };
                for (int n : {x - 2, x - 1, x + 1, x + 2}) {
                    if (const auto near = rowsOfColumn.find(n); near != rowsOfColumn.end()) {
                        widen(near);
                    }
                }
                if (it != rowsOfColumn.begin()) {
                    widen(std::prev(it));
                }
                if (std::next(it) != rowsOfColumn.end()) {
                    widen(std::next(it));
                }
                for (int y = 0; y < static_cast<int>(ink[x].size()); ++y) {
                    ASSERT_FALSE(ink[x][y] && (y < low - 3 || y > high + 3))
                        << what << ": column " << x << " inked at row " << y << " outside " << low << ".." << high;
                }
            }
        }
    }
}

// Lone readings at both ends of the range, on the curve whose colour is the darkest: whole
// marks in the curve's colour, inside the frame.
TEST_F(HistoryCurveLinesTest, LoneReadingsAtTheEndsOfADarkCurveAreMarksInsideTheFrame)
{
    constexpr uint32_t kDevice = 2;
    constexpr uint32_t kChannel = 2;
    std::vector<HistorySample> samples{Sample(kT0, kDevice, kChannel, 20)};
    for (int64_t t = 6 * 3600; t < 6 * 3600 + 7200; ++t) {
        samples.push_back(Sample(kT0 + t, kDevice, kChannel, ValueAt(t)));
    }
    samples.push_back(Sample(kT0 + 12 * 3600, kDevice, kChannel, 45));
    ASSERT_TRUE(WriteRowsStraight(samples));
    auto dialog = Open();
    const QRgb curve = ToQColor(LiveSeriesColor(kDevice, kChannel)).rgb();
    for (const QSize size : {QSize(1600, 900), QSize(1178, 525)}) {
        dialog->resize(size);
        dialog->DeviceCombo()->setCurrentIndex(1);
        dialog->ChannelCombo()->setCurrentIndex(static_cast<int>(kChannel));
        Query(*dialog);
        ASSERT_TRUE(dialog->Curves().at(0));
        const QImage& image = FinishedPicture(*dialog->Chart());
        const Rect plot = dialog->Chart()->PlottingRect();
        for (const auto& [t, value] : {std::pair<int64_t, double>{0, 20}, {12 * 3600, 45}}) {
            const int x = dialog->Chart()->GetBottomAxis()->ValueToScreen(OleDateFromUnixTime(kT0 + t));
            const int y = dialog->Chart()->GetLeftAxis()->ValueToScreen(value);
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    EXPECT_TRUE(x + dx > plot.left && x + dx < plot.right && y + dy > plot.top && y + dy < plot.bottom)
                        << size.width() << ": the mark of " << t << " at the frame";
                    EXPECT_EQ(image.pixel(x + dx, y + dy), curve) << size.width() << ": the mark of " << t;
                }
            }
        }
    }
}

// Pairs of readings 60 s apart, 5 h between pairs, over 38 h: every reading lies in a whole 3 x 3
// mark of the curve's colour and the pairs stay apart, at the dialog's sizes and zoomed in on
// 3 h, whose re-read begins between the two readings of a pair.
TEST_F(HistoryCurveLinesTest, LoneReadingsCloseTogetherAreWholeMarksAtEverySizeAndZoomed)
{
    constexpr int64_t kPause = 5 * 3600;
    std::vector<int64_t> times;
    std::vector<HistorySample> samples;
    for (int64_t pair = 0; pair * kPause <= 38 * 3600; ++pair) {
        for (const int64_t t : {pair * kPause, pair * kPause + 60}) {
            times.push_back(t);
            samples.push_back(Sample(kT0 + t, 1, 1, 25 + static_cast<double>(pair) + (t % kPause == 0 ? 0 : 0.3)));
        }
    }
    ASSERT_TRUE(WriteRowsStraight(samples));
    auto dialog = Open();
    const QRgb curve = ToQColor(LiveSeriesColor(1, 1)).rgb();
    const auto expectMarks = [&](const std::string& what, int64_t from, int64_t to) {
        const QImage& image = FinishedPicture(*dialog->Chart());
        const CChartAxis* timeAxis = dialog->Chart()->GetBottomAxis();
        const CChartAxis* valueAxis = dialog->Chart()->GetLeftAxis();
        std::vector<int> columns;
        for (size_t i = 0; i < times.size(); ++i) {
            if (times[i] < from || times[i] > to) {
                continue;
            }
            const int x = timeAxis->ValueToScreen(OleDateFromUnixTime(kT0 + times[i]));
            const int y = valueAxis->ValueToScreen(samples[i].pv);
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    ASSERT_EQ(image.pixel(x + dx, y + dy), curve) << what << ": the mark of " << times[i];
                }
            }
            columns.push_back(x);
        }
        ASSERT_FALSE(columns.empty()) << what;
        // Every reading is a mark apart: no ink between marks that do not touch.
        const Rect plot = dialog->Chart()->PlottingRect();
        for (size_t i = 1; i < columns.size(); ++i) {
            for (int x = columns[i - 1] + 2; x <= columns[i] - 2; ++x) {
                for (int y = plot.top + 1; y < plot.bottom; ++y) {
                    ASSERT_NE(image.pixel(x, y), curve) << what << ": ink at column " << x << " between readings";
                }
            }
        }
    };
    dialog->DeviceCombo()->setCurrentIndex(1);
    dialog->ChannelCombo()->setCurrentIndex(1);
    for (const QSize size : {QSize(1178, 525), QSize(1600, 900)}) {
        const std::string at = std::to_string(size.width()) + "x" + std::to_string(size.height());
        dialog->resize(size);
        Query(*dialog);
        expectMarks(at, times.front(), times.back());
        // 3 h shown, from 3 h after the first reading of a pair: what is read around it begins 30 s
        // after that reading, so the pause before the next pair lies at the edge of the rows read.
        const int64_t viewFrom = 2 * kPause + 30 + 3 * 3600;
        dialog->Chart()->GetBottomAxis()->SetZoomMinMax(OleDateFromUnixTime(kT0 + viewFrom),
                                                        OleDateFromUnixTime(kT0 + viewFrom + 3 * 3600));
        emit dialog->Chart()->ViewChanged();
        FinishQueries();
        expectMarks(at + " zoomed", viewFrom, viewFrom + 3 * 3600);
    }
}
