// Redraw of a history curve with 1,000,000 points on a 1200 x 400 plot.
// Target: a full chart redraw under 30 ms. Anchor: plotting libraries that reduce each
// pixel column to its minimum and maximum reach about 40 ms for the same job.
// Beside it, the series drawing alone: every point joined as it comes (the plain way)
// against the column envelope the chart uses, which draws the same picture.
// The history dialog with every channel of 15 devices: 120 curves of 2 x 1600 points on a
// 1600 x 900 chart. BM_Redraw120NoisyCurves: values spread over the whole value axis, a full
// redraw in at most 100 ms (aim 30); BM_Redraw120SmoothCurves: temperatures, in at most 30 ms.
// A redraw is timed up to its finished picture, curves drawn on the chart's own thread included.
#include "controls/ChartCtrl.h"
#include "controls/ChartPolyline.h"
#include "framework/Locale.h"
#include "platform/OleDate.h"
#include "tests/support/ChartPicture.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int kPoints = 1000000;
constexpr int kPlotWidth = 1200;
constexpr int kPlotHeight = 400;

struct Curve {
    std::vector<double> x;
    std::vector<double> y;
};

// A noisy temperature logged every few seconds for about a month.
const Curve& HistoryCurve()
{
    static const Curve curve = [] {
        Curve c;
        std::mt19937 random(3);
        std::normal_distribution<double> noise(0.0, 0.4);
        const double start = OleDateFromCalendar({2024, 3, 1, 0, 0, 0, 5});
        double value = 25.0;
        for (int i = 0; i < kPoints; ++i) {
            value += noise(random) * 0.05 + (25.0 - value) * 0.001;
            c.x.push_back(start + i * 3.0 / 86400);
            c.y.push_back(value + noise(random));
        }
        return c;
    }();
    return curve;
}

std::vector<SChartXYPoint> CurvePoints()
{
    const Curve& c = HistoryCurve();
    std::vector<SChartXYPoint> points(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        points[i] = {c.x[i], c.y[i]};
    }
    return points;
}

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    RestoreCNumericAndTime();
    return app;
}

void BM_ChartRefresh(benchmark::State& state)
{
    App();
    CChartCtrl chart;
    chart.GetTitle()->AddString("历史温度曲线图");
    CChartStandardAxis* valueAxis = chart.CreateStandardAxis();
    valueAxis->SetMinMax(0, 50);
    CChartDateTimeAxis* timeAxis =
        chart.AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
    timeAxis->SetAutomatic(true);
    timeAxis->SetTickLabelFormat("%Y-%m-%d");
    chart.SetBackColor(0xBEFFFF);
    const Curve& c = HistoryCurve();
    chart.CreateLineSerie()->AddPoints(c.x.data(), c.y.data(), kPoints);

    // Size the window so that the plotting rectangle is 1200 x 400.
    chart.resize(kPlotWidth + 100, kPlotHeight + 100);
    chart.Refresh();
    const Rect plot = chart.PlottingRect();
    chart.resize(chart.width() + kPlotWidth - plot.Width(), chart.height() + kPlotHeight - plot.Height());
    chart.Refresh();

    for (auto _ : state) {
        chart.Refresh();
        FinishedPicture(chart);
    }
    state.counters["plot_width"] = chart.PlottingRect().Width();
    state.counters["plot_height"] = chart.PlottingRect().Height();
}
BENCHMARK(BM_ChartRefresh)->Unit(benchmark::kMillisecond);

void DrawSeries(benchmark::State& state, bool columnEnvelope)
{
    const std::vector<SChartXYPoint> points = CurvePoints();
    const ChartAxisScale xAxis{points.front().X, points.back().X, 0, kPlotWidth, true};
    const ChartAxisScale yAxis{0, 50, kPlotHeight, 0, false};
    std::vector<uint32_t> pixels(size_t(kPlotWidth + 1) * (kPlotHeight + 1));
    size_t drawn = 0;
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), 0xFFBEFFFFu);
        ChartPixelSurface surface(pixels.data(), kPlotWidth + 1, kPlotHeight + 1, kPlotWidth + 1,
                                  {0, 0, kPlotWidth + 1, kPlotHeight + 1});
        const std::vector<ChartPixel> path = columnEnvelope
                                                 ? MapToColumnEnvelope(points.data(), points.size(), xAxis, yAxis)
                                                 : MapToPixels(points.data(), points.size(), xAxis, yAxis);
        ChartPlotCanvas canvas;
        canvas.Begin(surface);
        canvas.BeginSeries(0, 0x0000FF);
        TracePolyline(canvas, path);
        canvas.Finish();
        drawn = path.size();
    }
    state.counters["segments"] = double(drawn);
}

void BM_SeriesPlainPerPoint(benchmark::State& state) { DrawSeries(state, false); }
void BM_SeriesColumnEnvelope(benchmark::State& state) { DrawSeries(state, true); }
BENCHMARK(BM_SeriesPlainPerPoint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SeriesColumnEnvelope)->Unit(benchmark::kMillisecond);

constexpr int kCurves = 120;
constexpr int kCurvePoints = 2 * 1600;

// Curve c's values: uniform over 0 .. 50 (noisy) or a temperature wandering around its own level.
std::vector<double> CurveValues(int c, bool noisy)
{
    std::mt19937 random(c);
    std::uniform_real_distribution<double> anywhere(0.0, 50.0);
    std::normal_distribution<double> step(0.0, 0.05);
    std::vector<double> values(kCurvePoints);
    double value = 15 + (c % 20);
    for (double& v : values) {
        value += step(random);
        v = noisy ? anywhere(random) : value;
    }
    return values;
}

void Redraw120Curves(benchmark::State& state, bool noisy)
{
    App();
    CChartCtrl chart;
    chart.GetTitle()->AddString("历史温度曲线图");
    chart.CreateStandardAxis()->SetMinMax(0, 50);
    CChartDateTimeAxis* timeAxis =
        chart.AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
    timeAxis->SetTickLabelFormat("%H:%M");
    chart.SetBackColor(0xBEFFFF);
    chart.resize(1600, 900);
    const double start = OleDateFromCalendar({2024, 3, 1, 0, 0, 0, 5});
    timeAxis->SetMinMax(start, start + 2.0 / 24);
    std::vector<double> times(kCurvePoints);
    for (int i = 0; i < kCurvePoints; ++i) {
        times[i] = start + (2.0 / 24) * i / (kCurvePoints - 1);
    }
    chart.EnableRefresh(false);
    for (int c = 0; c < kCurves; ++c) {
        CChartLineSerie* series = chart.CreateLineSerie();
        series->SetColor(0x101010 * (c % 12) + 0x0000C0);
        const std::vector<double> values = CurveValues(c, noisy);
        series->AddPoints(times.data(), values.data(), kCurvePoints);
    }
    chart.EnableRefresh(true);
    for (auto _ : state) {
        chart.Refresh();
        FinishedPicture(chart);
    }
    state.counters["plot_width"] = chart.PlottingRect().Width();
}

void BM_Redraw120NoisyCurves(benchmark::State& state) { Redraw120Curves(state, true); }
void BM_Redraw120SmoothCurves(benchmark::State& state) { Redraw120Curves(state, false); }
BENCHMARK(BM_Redraw120NoisyCurves)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw120SmoothCurves)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
