// A curve is drawn as the lines it is given: joined within a line, broken between two, a line
// in a single column a mark in that column only.
#include "controls/ChartCtrl.h"

#include "TestApplication.h"
#include "platform/OleDate.h"
#include "ChartPicture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <utility>
#include <vector>

namespace {

constexpr COLORREF kCurve = 0x00AA00;
constexpr double kSecond = 1.0 / 86400;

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

// An 800 x 400 chart of 0 .. 50 over [from, to].
struct GapChart {
    GapChart(double from, double to)
    {
        chart.resize(800, 400);
        valueAxis = chart.CreateStandardAxis();
        valueAxis->SetMinMax(0, 50);
        timeAxis = chart.AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
        timeAxis->SetMinMax(from, to);
        chart.SetBackColor(0xBEFFFF);
    }

    CChartCtrl chart;
    CChartAxis* valueAxis = nullptr;
    CChartDateTimeAxis* timeAxis = nullptr;
};

}  // namespace

// Points 1 s apart on a 200 s axis over about 700 columns: lines from 0 to 59 s and from 62 to
// 119 s, a lone point at 140 s and a line of two points in one column at 170 s.
TEST_F(ChartGapsTest, LinesBreakOnlyWhereTheyAreToldAndLoneLinesAreMarksOnTheirColumn)
{
    const double start = OleDateFromCalendar({2024, 3, 5, 12, 0, 0, 2});
    std::vector<double> x;
    std::vector<double> y;
    for (int t = 0; t < 120; ++t) {
        if (t < 60 || t >= 62) {
            x.push_back(start + t * kSecond);
            y.push_back(20 + t % 7);
        }
    }
    const uint32_t lone = static_cast<uint32_t>(x.size());
    x.push_back(start + 140 * kSecond);
    y.push_back(30);
    const uint32_t pair = static_cast<uint32_t>(x.size());
    x.insert(x.end(), {start + 170 * kSecond, start + 170.0001 * kSecond});
    y.insert(y.end(), {10, 12});
    const std::vector<uint32_t> starts = {60, lone, pair};

    GapChart gap(start - 10 * kSecond, start + 190 * kSecond);
    CChartCtrl& chart = gap.chart;
    const CChartAxis* valueAxis = gap.valueAxis;
    const CChartAxis* timeAxis = gap.timeAxis;
    CChartLineSerie* series = chart.CreateLineSerie();
    series->SetColor(kCurve);
    series->SetWidth(10);
    series->AddPoints(x.data(), y.data(), static_cast<uint32_t>(x.size()), starts);
    chart.Refresh();

    const QImage& image = FinishedPicture(chart);
    const Rect plot = chart.PlottingRect();
    const auto column = [&](double second) { return timeAxis->ValueToScreen(start + second * kSecond); };
    for (int px = column(0); px <= column(119); ++px) {
        EXPECT_EQ(InkInColumn(image, plot, px), px <= column(59) || px >= column(62)) << "column " << px;
    }
    for (int px = column(119) + 1; px < column(170) + 3; ++px) {
        EXPECT_EQ(InkInColumn(image, plot, px), std::abs(px - column(140)) <= 1 || std::abs(px - column(170)) <= 1)
            << "column " << px;
    }
    // The lone point is a solid mark three columns wide and five rows tall around its value;
    // the pair spans its two values.
    for (int px = column(140) - 1; px <= column(140) + 1; ++px) {
        int loneRows = 0;
        for (int row = plot.top; row < plot.bottom; ++row) {
            loneRows += PixelOf(image, px, row) == kCurve;
        }
        EXPECT_EQ(loneRows, 5) << "column " << px;
    }
    EXPECT_TRUE(InkAround(image, column(140), valueAxis->ValueToScreen(30)));
    for (double value : {10.0, 11.0, 12.0}) {
        EXPECT_EQ(PixelOf(image, column(170), valueAxis->ValueToScreen(value)), kCurve) << value;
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
        GapChart gap(start, start + 100 * kSecond);
        CChartCtrl& chart = gap.chart;
        const CChartAxis* valueAxis = gap.valueAxis;
        const CChartAxis* timeAxis = gap.timeAxis;
        chart.EnableRefresh(false);
        for (bool flat : {!flatOnTop, flatOnTop}) {
            CChartLineSerie* series = chart.CreateLineSerie();
            series->SetColor(flat ? 0x0000FF : kCurve);
            series->AddPoints(flat ? flatX : steepX, flat ? flatY : steepY, flat ? 2 : 3);
        }
        chart.EnableRefresh(true);
        const int x = timeAxis->ValueToScreen(start + 50 * kSecond);
        const int y = valueAxis->ValueToScreen(25);
        EXPECT_EQ(PixelOf(FinishedPicture(chart), x, y), flatOnTop ? 0x0000FFu : kCurve) << flatOnTop;
        EXPECT_EQ(PixelOf(FinishedPicture(chart), x, valueAxis->ValueToScreen(40)), kCurve) << flatOnTop;
    }
}
