#include "controls/ChartCtrl.h"

#include "TestApplication.h"
#include "platform/OleDate.h"
#include "TempDir.h"
#include "ChartPicture.h"

#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <thread>
#include <vector>

namespace {

constexpr COLORREF kBackground = 0xBEFFFF;
constexpr double kMinute = 1.0 / 1440;

COLORREF PixelOf(const QImage& image, int x, int y)
{
    const QRgb rgb = image.pixel(x, y);
    return MakeColorRef(qRed(rgb), qGreen(rgb), qBlue(rgb));
}

COLORREF DominantColour(const QImage& image)
{
    std::map<COLORREF, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            ++counts[PixelOf(image, x, y)];
        }
    }
    return std::max_element(counts.begin(), counts.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The colour type in a PNG file's header (byte 25): 2 is RGB, 6 is RGB with alpha.
constexpr int kPngRgb = 2;
int PngColourType(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    char header[26] = {};
    file.read(header, sizeof header);
    return file ? static_cast<unsigned char>(header[25]) : -1;
}

int CountColour(const QImage& image, const Rect& area, COLORREF colour)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            count += PixelOf(image, x, y) == colour;
        }
    }
    return count;
}

// Pixels of a curve: neither the background nor the grid.
int CountInk(const QImage& image, const Rect& area)
{
    int count = 0;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = PixelOf(image, x, y);
            count += c != kBackground && c != 0x808080;
        }
    }
    return count;
}

// A chart set up as the history dialog sets it up: 0 .. 50 on the left, an automatic
// time axis at the bottom, a pale background.
class ChartTest : public ::testing::Test, private WithCNumericAndTime {
protected:
    ChartTest()
    {
        chart.resize(800, 400);
        chart.GetTitle()->AddString("历史温度曲线图");
        chart.GetTitle()->SetColor(0xFF0000);
        valueAxis = chart.CreateStandardAxis();
        valueAxis->SetMinMax(0, 50);
        timeAxis = chart.AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
        timeAxis->SetAutomatic(true);
        timeAxis->SetMinMax(start, start + 10 * kMinute);
        timeAxis->SetTickLabelFormat("%H:%M");
        chart.SetBackColor(kBackground);
    }

    // One point a minute over an hour, rising from 20 to 30 degrees.
    CChartLineSerie* AddRisingSeries(COLORREF colour)
    {
        std::vector<double> x, y;
        for (int i = 0; i <= 60; ++i) {
            x.push_back(start + i * kMinute);
            y.push_back(20 + i / 6.0);
        }
        CChartLineSerie* series = chart.CreateLineSerie();
        series->SetColor(colour);
        series->AddPoints(x.data(), y.data(), uint32_t(x.size()));
        return series;
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(at), QPointF(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&chart, &event);
    }
    void Drag(Qt::MouseButton button, QPoint from, QPoint to)
    {
        Mouse(QEvent::MouseButtonPress, button, from);
        Mouse(QEvent::MouseMove, button, to);
        Mouse(QEvent::MouseButtonRelease, button, to);
    }

    const double start = OleDateFromCalendar({2024, 3, 5, 12, 0, 0, 2});
    CChartCtrl chart;
    CChartStandardAxis* valueAxis = nullptr;
    CChartDateTimeAxis* timeAxis = nullptr;
};

}  // namespace

TEST_F(ChartTest, DrawsSeriesInsideTheFramedPlot)
{
    AddRisingSeries(0x0000FF);
    const QImage& surface = FinishedPicture(chart);
    ASSERT_EQ(surface.size(), QSize(800, 400));
    const Rect plot = chart.PlottingRect();
    EXPECT_GT(plot.left, 3 + 10);   // room for the value labels
    EXPECT_GT(plot.top, 3 + 13);    // below the title
    EXPECT_LT(plot.bottom, 400 - 3 - 6);
    EXPECT_EQ(PixelOf(surface, plot.left, (plot.top + plot.bottom) / 2), 0x000000u);  // frame
    EXPECT_GT(CountInk(surface, {plot.left + 1, plot.top + 1, plot.right, plot.bottom}), plot.Width());
    // The automatic time axis follows the hour of points; the value axis keeps 0 .. 50.
    EXPECT_DOUBLE_EQ(timeAxis->GetMin(), start);
    EXPECT_DOUBLE_EQ(timeAxis->GetMax(), start + 60 * kMinute);
    EXPECT_EQ(valueAxis->GetMax(), 50);
    // 20 degrees sits at 2/5 of the plot's height from the bottom.
    EXPECT_EQ(valueAxis->ValueToScreen(20), plot.bottom - (plot.bottom - plot.top) * 2 / 5);
}

TEST_F(ChartTest, RefreshWaitsForTheLastRelease)
{
    FinishedPicture(chart);
    chart.EnableRefresh(false);
    chart.EnableRefresh(false);
    chart.SetBackColor(0x00FF00);
    chart.EnableRefresh(true);
    EXPECT_EQ(PixelOf(FinishedPicture(chart), 400, 390), kBackground);
    chart.EnableRefresh(true);
    EXPECT_EQ(PixelOf(FinishedPicture(chart), 400, 390), 0x00FF00u);
}

TEST_F(ChartTest, SeriesTakeDefaultColoursInTurn)
{
    std::vector<CChartLineSerie*> series;
    for (int i = 0; i < 11; ++i) {
        series.push_back(chart.CreateLineSerie());
    }
    EXPECT_EQ(series[0]->GetColor(), 0x0000FFu);
    EXPECT_EQ(series[1]->GetColor(), 0x009600u);
    EXPECT_EQ(series[10]->GetColor(), 0x0000FFu);
    EXPECT_LT(series[0]->GetId(), series[1]->GetId());
}

TEST_F(ChartTest, AutomaticRangeFollowsVisibleSeriesWithPoints)
{
    CChartLineSerie* empty = chart.CreateLineSerie();
    CChartLineSerie* single = chart.CreateLineSerie();
    single->AddPoint({start + 5 * kMinute, 30});
    // Seeded from the series with points: a single point gives an empty range there.
    EXPECT_DOUBLE_EQ(timeAxis->GetMin(), start + 5 * kMinute);
    EXPECT_DOUBLE_EQ(timeAxis->GetMax(), start + 5 * kMinute);
    EXPECT_EQ(timeAxis->TickValues().size(), 1u);
    const Rect plot = chart.PlottingRect();
    EXPECT_EQ(timeAxis->ValueToScreen(start), plot.left + plot.Width() / 2);

    single->AddPoint({start + 7 * kMinute, 31});
    EXPECT_DOUBLE_EQ(timeAxis->GetMax(), start + 7 * kMinute);
    empty->AddPoint({start + 9 * kMinute, 32});
    EXPECT_DOUBLE_EQ(timeAxis->GetMax(), start + 9 * kMinute);

    // Hidden series do not count; the range only moves when points arrive.
    empty->SetVisible(false);
    single->AddPoint({start + 8 * kMinute, 31});
    EXPECT_DOUBLE_EQ(timeAxis->GetMax(), start + 8 * kMinute);

    chart.RemoveAllSeries();
    EXPECT_DOUBLE_EQ(timeAxis->GetMax(), start + 8 * kMinute);
    timeAxis->RefreshAutoRange();
    EXPECT_EQ(timeAxis->GetMin(), 0);
    EXPECT_EQ(timeAxis->GetMax(), 0);
}

TEST_F(ChartTest, RemoveFirstPointsRedrawsWithoutThem)
{
    CChartLineSerie* series = AddRisingSeries(0x0000FF);
    series->RemoveFirstPoints(30);
    EXPECT_EQ(series->GetPointsCount(), 31u);
    EXPECT_DOUBLE_EQ(timeAxis->GetMin(), start + 30 * kMinute);
    series->RemoveFirstPoints(100);
    EXPECT_EQ(series->GetPointsCount(), 0u);
    const Rect plot = chart.PlottingRect();
    EXPECT_EQ(CountInk(FinishedPicture(chart), {plot.left + 1, plot.top + 1, plot.right, plot.bottom}), 0);
}

TEST_F(ChartTest, AppendedPointsAreDrawnWithThePen)
{
    // The live panel's way: manual ranges, a wide pen, one point at a time.
    timeAxis->SetAutomatic(false);
    timeAxis->SetMinMax(start, start + 10 * kMinute);
    CChartLineSerie* series = chart.CreateLineSerie();
    series->SetColor(0x00AA00);
    series->SetWidth(2);
    FinishedPicture(chart);  // on screen before the samples come
    series->AddPoint({start + 2 * kMinute, 10});
    const Rect plot = chart.PlottingRect();
    const Rect inside{plot.left + 1, plot.top + 1, plot.right, plot.bottom};
    EXPECT_EQ(CountColour(FinishedPicture(chart), inside, 0x00AA00), 0);  // one point draws nothing
    series->AddPoint({start + 8 * kMinute, 10});
    const int x0 = timeAxis->ValueToScreen(start + 2 * kMinute);
    const int y = valueAxis->ValueToScreen(10);
    EXPECT_EQ(PixelOf(FinishedPicture(chart), x0 + 50, y), 0x00AA00u);
    EXPECT_GT(CountColour(FinishedPicture(chart), inside, 0x00AA00), 2 * (timeAxis->ValueToScreen(start + 8 * kMinute) - x0));
}

// A point that begins a new line leaves the stretch before it empty, whether the segments are
// drawn as they come or in a full redraw.
// Points built apart replace the series' points and lines whole: the lines of the points before
// are gone, the new ones begin where they are told.
TEST_F(ChartTest, SetPointsReplacesThePointsAndTheirLines)
{
    timeAxis->SetAutomatic(false);
    timeAxis->SetMinMax(start, start + 10 * kMinute);
    CChartLineSerie* series = chart.CreateLineSerie();
    series->SetColor(0x00AA00);
    const double x[] = {start + kMinute, start + 3 * kMinute, start + 6 * kMinute, start + 9 * kMinute};
    const double high[] = {40, 40, 40, 40};
    const double low[] = {10, 10, 10, 10};
    const uint32_t breakBeforeThird[] = {2};
    series->AddPoints(x, high, 4, breakBeforeThird);
    ChartPointStore replacement;
    replacement.AppendBatch(x, low, 4);
    const uint32_t breakBeforeSecond[] = {1};
    series->SetPoints(std::move(replacement), breakBeforeSecond);

    EXPECT_EQ(series->GetPointsCount(), 4u);
    const QImage& surface = FinishedPicture(chart);
    const Rect plot = chart.PlottingRect();
    const int y10 = valueAxis->ValueToScreen(10);
    const auto column = [this](int minute) { return timeAxis->ValueToScreen(start + minute * kMinute); };
    EXPECT_EQ(CountColour(surface, {plot.left + 1, plot.top + 1, plot.right, y10 - 4}, 0x00AA00), 0);
    EXPECT_EQ(CountColour(surface, {column(1) + 2, y10 - 3, column(3) - 1, y10 + 4}, 0x00AA00), 0);
    EXPECT_GT(CountColour(surface, {column(3) + 2, y10 - 3, column(6) - 1, y10 + 4}, 0x00AA00), 0);
}

TEST_F(ChartTest, NewLineLeavesTheStretchBeforeItEmpty)
{
    timeAxis->SetAutomatic(false);
    timeAxis->SetMinMax(start, start + 10 * kMinute);
    CChartLineSerie* series = chart.CreateLineSerie();
    series->SetColor(0x00AA00);
    const double x[] = {start + kMinute, start + 2 * kMinute, start + 3 * kMinute, start + 9 * kMinute,
                        start + 10 * kMinute};
    const double y[] = {10, 10, 10, 10, 10};
    const Rect plot = chart.PlottingRect();
    const int y10 = valueAxis->ValueToScreen(10);
    const auto column = [this](int minute) { return timeAxis->ValueToScreen(start + minute * kMinute); };
    for (bool redrawn : {false, true}) {
        series->RemoveFirstPoints(series->GetPointsCount());
        for (int i = 0; i < 5; ++i) {
            series->AddPoint({x[i], y[i]}, i == 3);
        }
        if (redrawn) {
            chart.Refresh();
        }
        const QImage& surface = FinishedPicture(chart);
        EXPECT_GT(CountColour(surface, {column(1), plot.top + 1, column(3), plot.bottom}, 0x00AA00), 0) << redrawn;
        EXPECT_EQ(CountColour(surface, {column(3) + 2, y10 - 3, column(9) - 1, y10 + 4}, 0x00AA00), 0) << redrawn;
        EXPECT_GT(CountColour(surface, {column(9), plot.top + 1, column(10), plot.bottom}, 0x00AA00), 0) << redrawn;
    }
}

TEST_F(ChartTest, LeftDragZoomsToTheRectangleAndBackDragUndoes)
{
    AddRisingSeries(0x0000FF);
    const double left = timeAxis->ScreenToValue(100), right = timeAxis->ScreenToValue(300);
    const double lower = valueAxis->ScreenToValue(200), upper = valueAxis->ScreenToValue(50);
    Drag(Qt::LeftButton, {100, 50}, {300, 200});
    EXPECT_DOUBLE_EQ(timeAxis->GetMin(), left);
    EXPECT_DOUBLE_EQ(timeAxis->GetMax(), right);
    EXPECT_DOUBLE_EQ(valueAxis->GetMin(), lower);
    EXPECT_DOUBLE_EQ(valueAxis->GetMax(), upper);
    EXPECT_EQ(valueAxis->GetUnzoomedMax(), 50);

    Drag(Qt::LeftButton, {100, 50}, {100, 50});  // a click changes nothing
    EXPECT_DOUBLE_EQ(timeAxis->GetMin(), left);

    Drag(Qt::LeftButton, {100, 200}, {300, 50});  // up and to the right
    EXPECT_DOUBLE_EQ(timeAxis->GetMin(), start);
    EXPECT_DOUBLE_EQ(timeAxis->GetMax(), start + 60 * kMinute);
    EXPECT_EQ(valueAxis->GetMin(), 0);
    EXPECT_EQ(valueAxis->GetMax(), 50);
}

TEST_F(ChartTest, ZoomLimitKeepsAtLeastOneDegree)
{
    valueAxis->SetZoomLimit(1.0);
    const int y = valueAxis->ValueToScreen(20);
    const double lower = valueAxis->ScreenToValue(y);
    Drag(Qt::LeftButton, {100, y - 2}, {300, y});  // two pixels: 0.3 degrees or so
    EXPECT_DOUBLE_EQ(valueAxis->GetMin(), lower);
    EXPECT_DOUBLE_EQ(valueAxis->GetMax(), lower + 1.0);
}

TEST_F(ChartTest, RightDragMovesTheCurveWithTheMouse)
{
    AddRisingSeries(0x0000FF);
    const double perPixel = timeAxis->ScreenToValue(301) - timeAxis->ScreenToValue(300);
    Drag(Qt::RightButton, {300, 150}, {310, 150});
    EXPECT_NEAR(timeAxis->GetMin(), start - 10 * perPixel, 1e-9);
    EXPECT_NEAR(timeAxis->GetMax(), start + 60 * kMinute - 10 * perPixel, 1e-9);
    EXPECT_EQ(valueAxis->GetMin(), 0);  // no vertical movement
    EXPECT_EQ(timeAxis->GetUnzoomedMin(), start);
}

TEST_F(ChartTest, EmptyRangesIgnoreZoomAndPan)
{
    valueAxis->SetMinMax(25, 25);
    Drag(Qt::LeftButton, {100, 50}, {300, 200});
    Drag(Qt::RightButton, {300, 150}, {300, 180});
    EXPECT_EQ(valueAxis->GetMin(), 25);
    EXPECT_EQ(valueAxis->GetMax(), 25);
}

TEST_F(ChartTest, RefusesRangesThatAreNotFinite)
{
    valueAxis->SetMinMax(0, INFINITY);
    valueAxis->SetMinMax(NAN, 10);
    EXPECT_EQ(valueAxis->GetMin(), 0);
    EXPECT_EQ(valueAxis->GetMax(), 50);
}

TEST_F(ChartTest, TitleBlockTakesItsLinesHeight)
{
    CChartTitle* title = chart.GetTitle();
    const int lineHeight = title->GetSize().height - 4 - 2;
    title->AddString("second");
    EXPECT_EQ(title->GetSize().height, 4 + 2 * (lineHeight + 2));
    title->RemoveAll();
    EXPECT_EQ(title->GetSize().height, 0);
    title->AddString("曲线图 1");
    EXPECT_EQ(title->Lines().size(), 1u);
}

// A window squeezed to almost nothing draws a picture of its own size with no plot outside
// it, and draws the curve again once it has room.
TEST_F(ChartTest, TinyWindowKeepsThePlotInsideAndRecovers)
{
    AddRisingSeries(0x0000FF);
    for (QSize size : {QSize(1, 1), QSize(12, 300), QSize(300, 8), QSize(0, 0)}) {
        chart.resize(size);
        chart.Refresh();
        if (!size.isEmpty()) {
            EXPECT_EQ(FinishedPicture(chart).size(), size);
        }
        const Rect plot = chart.PlottingRect();
        if (!plot.IsEmpty()) {
            EXPECT_GE(plot.left, 0) << size.width();
            EXPECT_GE(plot.top, 0) << size.width();
            EXPECT_LE(plot.right, size.width()) << size.width();
            EXPECT_LE(plot.bottom, size.height()) << size.width();
        }
    }
    chart.resize(800, 400);
    chart.Refresh();
    EXPECT_GT(CountInk(FinishedPicture(chart), chart.PlottingRect()), 200);
}

TEST_F(ChartTest, SavesThePictureAtTheCaptureRectangle)
{
    AddRisingSeries(0x0000FF);
    const Rect screenPlot = chart.PlottingRect();
    TempDir dir;

    EXPECT_TRUE(chart.SaveAsImage(dir.File("curve.png"), {0, 0, 1024, 600}));
    EXPECT_EQ(PngColourType(dir.File("curve.png")), kPngRgb);
    QImage saved(QString::fromStdString(dir.File("curve.png")));
    ASSERT_FALSE(saved.isNull());
    EXPECT_EQ(saved.size(), QSize(1024, 600));
    EXPECT_EQ(DominantColour(saved), kBackground);
    const QImage plotArea = saved.copy(200, 100, 600, 300);
    EXPECT_GT(CountInk(plotArea, {0, 0, 600, 300}), 600);
    // Lay out for the window again afterwards.
    EXPECT_EQ(chart.PlottingRect(), screenPlot);

    EXPECT_TRUE(chart.SaveAsImage(dir.File("client.png"), {}));
    EXPECT_EQ(QImage(QString::fromStdString(dir.File("client.png"))).size(), QSize(800, 400));

    EXPECT_FALSE(chart.SaveAsImage(dir.File("missing/folder/curve.png"), {0, 0, 100, 100}));
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing/folder/curve.png")));
}

TEST_F(ChartTest, ReplacingAnAxisMovesItsSeries)
{
    AddRisingSeries(0x0000FF);
    CChartDateTimeAxis* replacement =
        chart.AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
    replacement->SetAutomatic(true);
    EXPECT_DOUBLE_EQ(replacement->GetMax(), start + 60 * kMinute);
    chart.RemoveAllSeries();  // the series leave the new axis, not a deleted one
    EXPECT_TRUE(replacement->TickValues().size() > 1);
}

TEST_F(ChartTest, PaintShowsThePictureAndTheZoomRectangleWhileDragging)
{
    AddRisingSeries(0x0000FF);
    FinishedPicture(chart);
    QImage screen = chart.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(screen, FinishedPicture(chart));

    Mouse(QEvent::MouseButtonPress, Qt::LeftButton, {300, 200});
    Mouse(QEvent::MouseMove, Qt::LeftButton, {100, 50});  // dragged backwards: drawn as dragged
    screen = chart.grab().toImage();
    for (QPoint onOutline : {QPoint(200, 50), QPoint(200, 200), QPoint(100, 120), QPoint(300, 120)}) {
        EXPECT_EQ(PixelOf(screen, onOutline.x(), onOutline.y()), 0xFFFFFFu) << onOutline.x() << "," << onOutline.y();
    }
    Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, {100, 50});
    EXPECT_NE(PixelOf(chart.grab().toImage(), 200, 200), 0xFFFFFFu);
}

TEST_F(ChartTest, AutomaticLabelFormatFollowsTheTickUnitUntilSet)
{
    CChartDateTimeAxis* axis =
        chart.AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
    axis->SetMinMax(start, start + kMinute);
    EXPECT_EQ(axis->GetTickLabelFormat(), "%H:%M:%S");
    axis->SetMinMax(start, start + 30.0);
    EXPECT_EQ(axis->GetTickLabelFormat(), "%d %b");
    axis->SetTickLabelFormat("%H:%M");
    axis->SetMinMax(start, start + kMinute);
    EXPECT_EQ(axis->GetTickLabelFormat(), "%H:%M");
}

TEST_F(ChartTest, TicksOutsideThePlotKeepTheirGridPosition)
{
    // The live window ends one second after the newest sample, so its first tick lies
    // just before the plot.
    timeAxis->SetAutomatic(false);
    timeAxis->SetMinMax(start - kMinute + 1.0 / 86400, start + 1.0 / 86400);
    const std::vector<int>& ticks = timeAxis->Grid().TickPositions();
    ASSERT_FALSE(ticks.empty());
    EXPECT_LT(ticks.front(), chart.PlottingRect().left);
    EXPECT_EQ(ticks.back(), timeAxis->ValueToScreen(start));
}

// The curves are drawn on the chart's own thread: until that picture is finished the window
// shows the one before, and of several refreshes in a row only the last picture is shown.
TEST_F(ChartTest, TheWindowShowsOnlyFinishedPicturesAndTheNewestOfThem)
{
    CChartLineSerie* series = AddRisingSeries(0x0000FF);
    const QImage before = FinishedPicture(chart).copy();
    int shown = 0;
    QObject::connect(&chart, &CChartCtrl::PictureReady, [&shown] { ++shown; });
    const COLORREF colours[] = {0x00AA00, 0xAA0000, 0x0000AA, 0x00AAAA, 0xAA00AA};
    for (COLORREF colour : colours) {
        series->SetColor(colour);
    }
    EXPECT_TRUE(chart.IsDrawing());
    EXPECT_EQ(chart.grab().toImage().convertToFormat(QImage::Format_RGB32), before);

    const QImage& after = FinishedPicture(chart);
    EXPECT_FALSE(chart.IsDrawing());
    EXPECT_EQ(shown, 1);
    EXPECT_GT(CountColour(after, chart.PlottingRect(), colours[4]), 60);
    for (COLORREF older : {colours[0], colours[1], colours[2], colours[3], COLORREF{0x0000FF}}) {
        EXPECT_EQ(CountColour(after, chart.PlottingRect(), older), 0) << older;
    }
}

// Points that come while a picture is drawn, which that picture does not hold, are drawn onto it.
TEST_F(ChartTest, PointsAppendedWhileAPictureIsDrawnAreOnIt)
{
    timeAxis->SetAutomatic(false);
    timeAxis->SetMinMax(start, start + 10 * kMinute);
    CChartLineSerie* series = chart.CreateLineSerie();
    series->SetColor(0x00AA00);
    series->AddPoint({start + kMinute, 10});
    series->AddPoint({start + 2 * kMinute, 10});
    chart.Refresh();
    ASSERT_TRUE(chart.IsDrawing());
    series->AddPoint({start + 9 * kMinute, 10});
    const int y = valueAxis->ValueToScreen(10);
    const int middle = timeAxis->ValueToScreen(start + 6 * kMinute);
    EXPECT_EQ(PixelOf(FinishedPicture(chart), middle, y), 0x00AA00u);
}

// The refreshes of one turn of the event loop (a dialog set up, a resize, the moves of a pan)
// make one picture, of the last state; the layout follows each at once.
TEST(ChartPictures, TheRefreshesOfOneTurnMakeOnePicture)
{
    std::atomic<int> drawings{0};
    QWidget page;
    page.resize(1000, 400);
    CChartCtrl& chart = *new CChartCtrl(&page, [&](ChartPictureJob& job, ChartPlotCanvas& canvas) {
        drawings.fetch_add(1);
        ChartPictureWorker::DrawJobCurves(job, canvas);
    });
    chart.resize(800, 400);
    CChartStandardAxis* valueAxis = chart.CreateStandardAxis();
    chart.AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
    page.show();
    chart.grab();
    FinishedPicture(chart);
    drawings.store(0);
    for (int maximum = 60; maximum <= 100; maximum += 10) {
        valueAxis->SetMinMax(0, maximum);
        chart.resize(800 + maximum, 400);
        EXPECT_EQ(valueAxis->ValueToScreen(maximum), chart.PlottingRect().top + kPlotMargin) << "laid out at once";
    }
    chart.SetBackColor(0x00FF00);
    const QImage& picture = FinishedPicture(chart);
    EXPECT_EQ(drawings.load(), 1);
    EXPECT_EQ(picture.width(), 900);
    EXPECT_EQ(PixelOf(picture, 450, 390), 0x00FF00u);
}

// A chart ended while its picture is drawn waits for it and ends its drawing thread; nothing of
// it is used afterwards.
TEST_F(ChartTest, AChartEndedWhileItsPictureIsDrawnEndsCleanly)
{
    std::vector<double> x(200'000), y(200'000);
    for (size_t i = 0; i < x.size(); ++i) {
        x[i] = start + i * kMinute / 60;
        y[i] = 20 + static_cast<double>(i % 97) / 10;
    }
    chart.EndDrawing();  // the fixture's chart draws on a thread that ends by itself, at any time
    const int threadsBefore = ChartPictureWorker::RunningThreads();
    for (int round = 0; round < 3; ++round) {
        auto other = std::make_unique<CChartCtrl>();
        other->resize(1600, 900);
        other->CreateStandardAxis();
        other->AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
        // Curves that take a while to draw, in one picture.
        other->EnableRefresh(false);
        for (int curve = 0; curve < 8; ++curve) {
            other->CreateLineSerie()->AddPoints(x.data(), y.data(), static_cast<uint32_t>(x.size()));
        }
        other->EnableRefresh(true);
        // The window goes on meanwhile: it shows the picture before.
        other->grab();
        QCoreApplication::sendPostedEvents(other.get(), QEvent::MetaCall);  // the picture starts
        EXPECT_TRUE(other->IsDrawing());
        other.reset();
        EXPECT_EQ(ChartPictureWorker::RunningThreads(), threadsBefore);
        QCoreApplication::processEvents();
    }
}

// The page faults the calling thread took so far: each first touch of a page of new memory.
long ThreadPageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// A picture bigger than any the chart held before is drawn on pixels made ready on the drawing
// thread: the window's thread draws its frame without touching new pixels (2,025 pages at
// 1920 x 1080, in 4 KiB pages here so that each counts).
TEST_F(ChartTest, APictureOfANewSizeTakesNoNewPixelsOnTheWindowsThread)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the race detector faults in shadow pages of its own for every page touched";
#endif
    ASSERT_EQ(prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0), 0);
    AddRisingSeries(0x00AA00);
    FinishedPicture(chart);
    const long before = ThreadPageFaults();
    chart.resize(1920, 1080);
    chart.Refresh();
    const QImage& picture = FinishedPicture(chart);
    EXPECT_LT(ThreadPageFaults() - before, 500);
    EXPECT_EQ(picture.size(), QSize(1920, 1080));
    EXPECT_GT(CountColour(picture, chart.PlottingRect(), 0x00AA00), 0);
}

// Copies of earlier, bigger pictures kept elsewhere hold their pixels: a smaller picture then
// gets pixels of its own and is drawn.
TEST_F(ChartTest, PicturesKeptElsewhereLeaveTheNextItsOwnPixels)
{
    AddRisingSeries(0x00AA00);
    chart.resize(1600, 900);
    std::vector<QImage> kept;
    for (int picture = 0; picture < 3; ++picture) {
        chart.Refresh();
        kept.push_back(FinishedPicture(chart));
    }
    chart.resize(800, 400);
    chart.Refresh();
    const QImage& picture = FinishedPicture(chart);
    EXPECT_FALSE(chart.IsDrawing());
    EXPECT_EQ(picture.size(), QSize(800, 400));
    EXPECT_GT(CountColour(picture, chart.PlottingRect(), 0x00AA00), 0);
}

// Hiding a chart while one picture is drawn and a newer one waits returns at once; the chart
// draws the last picture again when shown, whole.
TEST(ChartHiding, NeverWaitsForAPictureAndDrawsTheLastAgainWhenShown)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> drawings{0};
    QWidget page;  // a chart on a page of a window, hidden and shown with its page
    page.resize(800, 400);
    CChartCtrl& chart = *new CChartCtrl(&page, [&](ChartPictureJob& job, ChartPlotCanvas& canvas) {
        if (drawings.fetch_add(1) == 0) {
            entered.set_value();
            released.wait();
        }
        ChartPictureWorker::DrawJobCurves(job, canvas);
    });
    chart.resize(800, 400);
    chart.CreateStandardAxis()->SetMinMax(0, 50);
    CChartDateTimeAxis* timeAxis =
        chart.AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
    const double start = 45000;
    timeAxis->SetMinMax(start, start + 10 * kMinute);
    page.show();
    chart.grab();  // the first paint asks for the first picture, which starts once its pixels are ready
    const std::future<void> drawing = entered.get_future();
    while (drawing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    CChartLineSerie* curve = chart.CreateLineSerie();
    curve->SetColor(0x00AA00);
    curve->AddPoint({start + kMinute, 20});
    curve->AddPoint({start + 9 * kMinute, 20});
    chart.Refresh();
    QCoreApplication::sendPostedEvents(&chart, QEvent::MetaCall);  // waits behind the first

    // Holds the first picture until hide() returned, or for ten seconds when it waits.
    std::promise<void> hidden;
    std::thread releaser([&release, done = hidden.get_future()] {
        done.wait_for(std::chrono::seconds(10));
        release.set_value();
    });
    const auto before = std::chrono::steady_clock::now();
    chart.hide();
    const auto took = std::chrono::steady_clock::now() - before;
    hidden.set_value();
    releaser.join();
    EXPECT_LT(took, std::chrono::seconds(5)) << "hiding waited for the picture being drawn";

    chart.show();
    const QImage& picture = FinishedPicture(chart);
    EXPECT_FALSE(chart.IsDrawing());
    EXPECT_GT(CountColour(picture, chart.PlottingRect(), 0x00AA00), 0);
}
