// Every axis label lies whole inside the chart: none runs into the chart's edge or past it,
// whatever the chart's width, value range, time span and label format.
#include "controls/ChartCtrl.h"

#include "TestApplication.h"
#include "platform/OleDate.h"
#include "ChartPicture.h"

#include <QImage>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr COLORREF kLiveBackground = 0xAAFFBE;
constexpr int kChartHeight = 400;
// The widths of the live curve at the frame's smallest size, between, and at 1600 x 900.
constexpr int kChartWidths[] = {300, 517, 1136};
constexpr int kEdge = 2;  // the raised edge, drawn before everything else
// The label formats the settings offer for the live curve.
constexpr const char* kTimeLabelFormats[] = {"%H:%M:%S", "%H:%M", "%H:00", "%d %b"};

// The pixels of the chart's edge: the outer kEdge rows and columns.
std::vector<QRgb> EdgePixels(const QImage& image)
{
    std::vector<QRgb> pixels;
    const int width = image.width();
    const int height = image.height();
    for (int d = 0; d < kEdge; ++d) {
        for (int x = 0; x < width; ++x) {
            pixels.push_back(image.pixel(x, d));
            pixels.push_back(image.pixel(x, height - 1 - d));
        }
        for (int y = 0; y < height; ++y) {
            pixels.push_back(image.pixel(d, y));
            pixels.push_back(image.pixel(width - 1 - d, y));
        }
    }
    return pixels;
}

// The edge as a chart of this size draws it with nothing on it.
std::vector<QRgb> BareEdge(int width)
{
    CChartCtrl bare;
    bare.resize(width, kChartHeight);
    bare.SetBackColor(kLiveBackground);
    bare.Refresh();
    return EdgePixels(FinishedPicture(bare));
}

class ChartAxisLabels : public ::testing::Test, private WithCNumericAndTime {
protected:
    // A chart as the live curve sets it up, `width` pixels wide.
    void Build(int width)
    {
        chart = std::make_unique<CChartCtrl>();
        chart->resize(width, kChartHeight);
        chart->GetTitle()->AddString("<设备1 -- 1> 实时温度曲线图");
        valueAxis = chart->CreateStandardAxis();
        valueAxis->SetTextColor(0x0000FF);
        timeAxis = chart->AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
        chart->SetBackColor(kLiveBackground);
    }

    // Checks the edge for every end time of the axis in `steps` steps over `span` days.
    void ExpectEdgeKept(double span, int steps, const std::string& what)
    {
        const std::vector<QRgb> bare = BareEdge(chart->width());
        const double end = OleDateFromCalendar({2024, 3, 5, 12, 0, 0, 2});
        for (int step = 0; step < steps; ++step) {
            const double shift = span * step / (steps * 1.7);
            timeAxis->SetMinMax(end + shift - span, end + shift + 1.0 / 86400);
            const bool kept = EdgePixels(FinishedPicture(*chart)) == bare;
            EXPECT_TRUE(kept) << what << " width " << chart->width() << " step " << step;
            if (!kept)
                return;
        }
    }

    std::unique_ptr<CChartCtrl> chart;
    CChartStandardAxis* valueAxis = nullptr;
    CChartDateTimeAxis* timeAxis = nullptr;
};

}  // namespace

TEST_F(ChartAxisLabels, LiveCurveLabelsStayInsideTheChart)
{
    const std::pair<double, double> valueRanges[] = {{0, 5}, {0, 50}, {98.5, 102.5}, {-1999, 9999}};
    const int spansMinutes[] = {1, 10, 60, 1440};
    for (int width : kChartWidths) {
        Build(width);
        for (const auto& [low, high] : valueRanges) {
            valueAxis->SetMinMax(low, high);
            for (const char* format : kTimeLabelFormats) {
                timeAxis->SetTickLabelFormat(format);
                for (int span : spansMinutes) {
                    ExpectEdgeKept(span / 1440.0, 12,
                                   std::string(format) + " span " + std::to_string(span) + " values " +
                                       std::to_string(high));
                }
            }
        }
    }
}

TEST_F(ChartAxisLabels, HistoryCurveLabelsStayInsideTheChart)
{
    const double spansDays[] = {1.0 / 24, 2.0 / 24, 1, 7, 60, 400};
    for (int width : kChartWidths) {
        Build(width);
        valueAxis->SetMinMax(0, 50);
        timeAxis->SetTickLabelsSayWhen();
        for (double span : spansDays) {
            ExpectEdgeKept(span, 12, "span " + std::to_string(span) + " days");
        }
    }
}
