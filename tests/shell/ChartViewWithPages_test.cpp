/*
 * Drives a CChartView built with the program's real pages. It checks the overview tiles, the
 * double-click route to a channel, and live-curve sampling driven by OnSampleTick. Devices are
 * added to the global project, and g_pCurDevice and g_pCurChannel are set before ticking. Watching
 * is enabled on the shared serial command pool, so the fixture turns it off, clears the pages and
 * empties the project after each test.
 */
#include "ChartViewTestPages.h"
#include "comm/SerialCommandPool.h"
#include "controls/ChartCtrl.h"
#include "controls/ChartLineSerie.h"
#include "dialogs/DlgChart.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgParamScroll.h"
#include "dialogs/DlgScroll.h"
#include "framework/QtColor.h"
#include "model/Project.h"
#include "ChartPicture.h"

#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

// The view with the program's own pages.
struct ChartViewWithPagesTest : ::testing::Test, WithCNumericAndTime {
    ChartViewWithPagesTest()
    {
        view.resize(1400, 900);
        view.CreateTabs();
        view.CreatePages();
        view.show();
    }
    ~ChartViewWithPagesTest() override
    {
        GetSerialCommandPool().SetWatchEnabled(false);
        view.ClearPages();
        g_Project.ClearDevices();
    }
    // Also sets the device id to the station number.
    std::shared_ptr<CDevice> AddDevice(int id, uint32_t channels)
    {
        auto device = AddProjectDevice(static_cast<uint16_t>(id), channels, true);
        device->m_nDeviceId = id;
        return device;
    }

    CChartView view;
};

TEST_F(ChartViewWithPagesTest, RebuildAndResetShowEveryTileOnTheOverview)
{
    ASSERT_NE(view.ScrollPage(), nullptr);
    ASSERT_NE(view.ParamScrollPage(), nullptr);
    AddDevice(1, 2);
    AddDevice(2, 3);
    view.OnRebuildOverview();
    // Devices with 2 and 3 channels give five tiles and five live series, one per channel.
    EXPECT_EQ(g_AllLedTiles.size(), 5u);
    EXPECT_EQ(g_LiveSeries.size(), 5u);

    view.OnResetOverview();
    EXPECT_EQ(view.GetSelectedPage(), 0);
    EXPECT_TRUE(view.ScrollPage()->isVisible());
    EXPECT_FALSE(view.ParamScrollPage()->isVisible());
    EXPECT_EQ(g_ShownLedTiles.size(), 5u);
}

TEST_F(ChartViewWithPagesTest, DoubleClickOnATileOpensItsChannel)
{
    AddDevice(1, 2);
    const auto second = AddDevice(2, 3);
    view.OnRebuildOverview();
    view.OnResetOverview();

    // Index 3 is the second device's second channel, since the first device's two tiles come
    // first; hence m_channels[1] below.
    CDlgLedMain* tile = g_AllLedTiles[3];
    const QPoint at(10, 10);
    QMouseEvent click(QEvent::MouseButtonDblClick, at, tile->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(tile, &click);
    // Delivers any events the click posted to the view before the selection is checked.
    QCoreApplication::sendPostedEvents(&view);

    EXPECT_EQ(view.GetSelectedPage(), 1);
    EXPECT_EQ(g_pCurDevice, second);
    EXPECT_EQ(g_pCurChannel.get(), &second->m_channels[1]);
    EXPECT_EQ(view.ParamScrollPage()->Channel().get(), &second->m_channels[1]);
}

TEST_F(ChartViewWithPagesTest, MonitoringPlotsOnTheLiveCurveAndShowsItsSeries)
{
    const auto device = AddDevice(3, 2);
    device->m_channels[1].m_samples.Reset(600);
    view.OnRebuildOverview();
    g_pCurDevice = device;
    g_pCurChannel = {device, 1};
    GetSerialCommandPool().SetWatchEnabled(true);

    // Two ticks give two points on the current series and two samples in the channel's buffer.
    view.OnSampleTick();
    view.OnSampleTick();

    CChartLineSerie* series = view.ParamScrollPage()->LiveCurve()->CurrentSeries();
    ASSERT_NE(series, nullptr);
    EXPECT_EQ(series->GetPointsCount(), 2u);
    EXPECT_TRUE(series->IsVisible());
    EXPECT_EQ(device->m_channels[1].m_samples.count, 2u);
}

// After a confirmation stored a new decimal point, the value held until the next block was
// read on the old scale: the live curve takes no sample of it (181 never drawn as 18.1).
TEST_F(ChartViewWithPagesTest, TheLiveCurveTakesAValueOnlyWithTheDecimalPointsItWasReadUnder)
{
    const auto device = AddDevice(3, 1);
    CDeviceChannel& channel = device->m_channels[0];
    channel.m_nPV = 181;
    channel.m_samples.Reset(600);
    view.OnRebuildOverview();
    g_pCurDevice = device;
    g_pCurChannel = {device, 0};
    GetSerialCommandPool().SetWatchEnabled(true);

    // The first tick samples 181 on the old scale. After ForgetValuesRead and the new decimal
    // point, the second tick takes nothing. The third tick, after 1810 is noted as read with one
    // decimal, samples 181.0 again.
    view.OnSampleTick();
    device->ForgetValuesRead();
    device->m_decimals[0] = 1;
    view.OnSampleTick();
    channel.m_nPV = 1810;
    device->NoteValuesRead(1);
    view.OnSampleTick();

    ASSERT_EQ(channel.m_samples.count, 2u);
    EXPECT_EQ(channel.m_samples.minValue, 181.0);
    EXPECT_EQ(channel.m_samples.maxValue, 181.0);
    EXPECT_EQ(view.ParamScrollPage()->LiveCurve()->CurrentSeries()->GetPointsCount(), 2u);
}

// A curve at 100 degrees is visible from its first sample: the axis leaves 0..50 for the
// device's range, and the curve's pixels are inside the plot, on screen and in a screenshot.
TEST_F(ChartViewWithPagesTest, LiveCurveFarAboveTheFirstAxisRangeIsVisible)
{
    const auto device = AddDevice(3, 1);
    // With one decimal, PVs 1000 and 1004 are 100.0 and 100.4, far above the initial 0 to 50 axis.
    device->m_decimals[0] = 1;
    device->m_channels[0].m_nPV = 1000;
    device->m_channels[0].m_samples.Reset(600);
    view.OnRebuildOverview();
    g_pCurDevice = device;
    g_pCurChannel = {device, 0};
    GetSerialCommandPool().SetWatchEnabled(true);
    // Page 1 is the channel page, the same page a tile's double-click opens.
    view.SelectPage(1);

    view.OnSampleTick();
    device->m_channels[0].m_nPV = 1004;
    view.OnSampleTick();

    CDlgChart* curve = view.ParamScrollPage()->LiveCurve();
    const CChartAxis* axis = curve->Chart()->GetLeftAxis();
    EXPECT_LE(axis->GetMin(), 100.0);
    EXPECT_GE(axis->GetMax(), 100.4);
    // The upper bound below 102 checks that the axis follows the data rather than staying wide.
    EXPECT_LT(axis->GetMax(), 102.0);
    const QImage& surface = FinishedPicture(*curve->Chart());
    const Rect plot = curve->Chart()->PlottingRect();
    const QRgb ink = ToQColor(device->m_channels[0].m_crCurve).rgb();
    int inkPixels = 0;
    // Counts pixels inside the plotting rectangle that exactly match the channel's curve colour.
    // More than ten shows that a line was drawn there.
    for (int y = plot.top; y < plot.bottom; ++y) {
        for (int x = plot.left; x < plot.right; ++x) {
            inkPixels += surface.pixel(x, y) == ink;
        }
    }
    EXPECT_GT(inkPixels, 10);
}

}  // namespace
