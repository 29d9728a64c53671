// Every logged value shows on the painted chart, and a line breaks only at a gap in the times,
// judged against the spacing around it.
#include "controls/ChartCtrl.h"

#include "TestApplication.h"
#include "platform/OleDate.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kCurve = 0x00AA00;
constexpr int kMarkWidth = 3;
constexpr double kSecond = 1.0 / 86400;

struct Row {
    int second;
    double value;
};

// Rows once every `period` seconds from `from` up to, not including, `to`.
void Logged(std::vector<Row>& rows, int from, int to, int period, double value)
{
    for (int t = from; t < to; t += period) {
        rows.push_back({t, value});
    }
}

struct GapCase {
    std::string name;
    std::vector<Row> rows;
    std::vector<std::pair<int, int>> breaks;  // pauses drawn empty: last row before, first row after
    std::vector<std::pair<int, int>> joined;  // stretches drawn as one line
};

std::vector<GapCase> GapCases()
{
    std::vector<GapCase> cases;
    {
        GapCase c;
        c.name = "a single row between two gaps";
        Logged(c.rows, 0, 600, 1, 20);
        c.rows.push_back({1800, 30});
        Logged(c.rows, 3600, 4200, 1, 20);
        c.breaks = {{599, 1800}, {1800, 3600}};
        cases.push_back(c);
    }
    {
        GapCase c;
        c.name = "a 3 s session";
        Logged(c.rows, 0, 600, 1, 20);
        Logged(c.rows, 1800, 1803, 1, 35);
        Logged(c.rows, 3600, 4200, 1, 20);
        c.breaks = {{599, 1800}, {1802, 3600}};
        cases.push_back(c);
    }
    {
        GapCase c;
        c.name = "a record period from 1 s to 60 s";
        Logged(c.rows, 0, 3600, 1, 20);
        Logged(c.rows, 3600, 3 * 3600, 60, 30);
        c.joined = {{3600, 3 * 3600 - 60}};
        cases.push_back(c);
    }
    {
        GapCase c;
        c.name = "pauses of 3 s and 10 s";
        Logged(c.rows, 0, 60, 1, 20);
        Logged(c.rows, 63, 120, 1, 20);
        Logged(c.rows, 130, 200, 1, 20);
        c.joined = {{0, 119}};
        c.breaks = {{119, 130}};
        cases.push_back(c);
    }
    {
        GapCase c;
        c.name = "a pause of an hour";
        Logged(c.rows, 0, 600, 1, 20);
        Logged(c.rows, 4200, 4800, 1, 20);
        c.breaks = {{599, 4200}};
        cases.push_back(c);
    }
    return cases;
}

COLORREF PixelOf(const QImage& image, int x, int y)
{
    const QRgb rgb = image.pixel(x, y);
    return MakeColorRef(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

bool InkAround(const QImage& image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            if (PixelOf(image, x + dx, y + dy) == kCurve) {
                return true;
            }
        }
    }
    return false;
}

bool InkInColumn(const QImage& image, const Rect& plot, int x)
{
    for (int y = plot.top + 1; y < plot.bottom; ++y) {
        if (PixelOf(image, x, y) == kCurve) {
            return true;
        }
    }
    return false;
}

class ChartGapsTest : public ::testing::Test, private WithCNumericAndTime {};

}  // namespace

TEST_F(ChartGapsTest, EveryRowIsPaintedAndLinesBreakOnlyAtGaps)
{
    const double start = OleDateFromCalendar({2024, 3, 5, 12, 0, 0, 2});
    for (const GapCase& c : GapCases()) {
        CChartCtrl chart;
        chart.resize(800, 400);
        CChartAxis* valueAxis = chart.CreateStandardAxis();
        valueAxis->SetMinMax(0, 50);
        CChartDateTimeAxis* timeAxis =
            chart.AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
        timeAxis->SetMinMax(start - 10 * kSecond, start + (c.rows.back().second + 10) * kSecond);
        chart.SetBackColor(0xBEFFFF);
        std::vector<double> x;
        std::vector<double> y;
        for (const Row& row : c.rows) {
            x.push_back(start + row.second * kSecond);
            y.push_back(row.value);
        }
        CChartLineSerie* series = chart.CreateLineSerie();
        series->SetColor(kCurve);
        series->SetWidth(kMarkWidth);
        series->AddPoints(x.data(), y.data(), static_cast<uint32_t>(x.size()));
        chart.Refresh();

        const QImage& image = chart.Surface();
        const Rect plot = chart.PlottingRect();
        const auto column = [&](int second) { return timeAxis->ValueToScreen(start + second * kSecond); };
        for (const Row& row : c.rows) {
            ASSERT_TRUE(InkAround(image, column(row.second), valueAxis->ValueToScreen(row.value)))
                << c.name << ": the row at " << row.second << " s";
        }
        for (auto [before, after] : c.breaks) {
            for (int px = column(before) + kMarkWidth; px <= column(after) - kMarkWidth; ++px) {
                ASSERT_FALSE(InkInColumn(image, plot, px)) << c.name << ": column " << px << " in the pause after "
                                                           << before << " s";
            }
        }
        for (auto [from, to] : c.joined) {
            for (int px = column(from); px <= column(to); ++px) {
                ASSERT_TRUE(InkInColumn(image, plot, px)) << c.name << ": column " << px << " of the line from "
                                                          << from << " s";
            }
        }
    }
}

// Where curves cross, the one drawn later is on top, whether it crosses as a vertical stretch
// (laid as column spans) or as a flat line.
TEST_F(ChartGapsTest, TheLaterCurveIsOnTopWhereCurvesCross)
{
    const double start = OleDateFromCalendar({2024, 3, 5, 12, 0, 0, 2});
    const double flatX[] = {start, start + 100 * kSecond};
    const double flatY[] = {25, 25};
    const double steepX[] = {start + 50 * kSecond, start + 50 * kSecond, start + 50 * kSecond};
    const double steepY[] = {5, 45, 10};
    for (bool flatOnTop : {false, true}) {
        CChartCtrl chart;
        chart.resize(800, 400);
        CChartAxis* valueAxis = chart.CreateStandardAxis();
        valueAxis->SetMinMax(0, 50);
        CChartDateTimeAxis* timeAxis =
            chart.AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
        timeAxis->SetMinMax(start, start + 100 * kSecond);
        chart.SetBackColor(0xBEFFFF);
        chart.EnableRefresh(false);
        for (bool flat : {!flatOnTop, flatOnTop}) {
            CChartLineSerie* series = chart.CreateLineSerie();
            series->SetColor(flat ? 0x0000FF : kCurve);
            series->AddPoints(flat ? flatX : steepX, flat ? flatY : steepY, flat ? 2 : 3);
        }
        chart.EnableRefresh(true);
        const int x = timeAxis->ValueToScreen(start + 50 * kSecond);
        const int y = valueAxis->ValueToScreen(25);
        EXPECT_EQ(PixelOf(chart.Surface(), x, y), flatOnTop ? 0x0000FFu : kCurve) << flatOnTop;
        EXPECT_EQ(PixelOf(chart.Surface(), x, valueAxis->ValueToScreen(40)), kCurve) << flatOnTop;
    }
}
