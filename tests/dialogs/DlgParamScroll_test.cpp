/*
 * Checks the channel page, a scrolling page that lays out an LED tile, a live curve and a
 * parameter list, and shows one channel in all three. The fixture loads three devices into the
 * global g_Project before each test, then clears it and turns the serial pool's watch flag off
 * afterwards, since both outlive a test. RebuildSeries builds the live series from the project's
 * devices and SetCurrentChannel makes one of them current; samples then reach that series through
 * AddSample only while watching is enabled. Further tests cover the layout at several sizes,
 * colour contrast, line breaks after pauses, the value axis's rate limit, and the colour chosen
 * per device and channel.
 */
#include "CurveContrast.h"
#include "LedTestDevices.h"
#include "comm/SerialCommandPool.h"
#include "controls/ChartCtrl.h"
#include "controls/ComboListCtrl.h"
#include "controls/DigiStatic.h"
#include "dialogs/ChannelPageLayout.h"
#include "dialogs/DlgChart.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgParam.h"
#include "dialogs/DlgParamScroll.h"
#include "dialogs/LiveCurveSeries.h"
#include "model/ChartSettings.h"
#include "model/Project.h"
#include "model/SeriesColors.h"
#include "platform/OleDate.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

namespace {

class ChannelPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_Project.ClearDevices();
        g_Project.AddDevice(first);
        g_Project.AddDevice(wide);
        g_Project.AddDevice(MakeTestDevice(4, 0, true));
        // One used word parameter on channel 2, the single row its parameter list shows.
        first->m_channels[1].m_wordItems[7].used = true;
        page.resize(1700, 900);
    }
    void TearDown() override
    {
        // The watch flag is global; a test that turns it on would otherwise leave it on for the
        // next one.
        GetSerialCommandPool().SetWatchEnabled(false);
        g_Project.ClearDevices();
    }

    CDlgChart* Curve() const { return page.LiveCurve(); }

    std::shared_ptr<CDevice> first = MakeTestDevice(1, 2, true);
    std::shared_ptr<CDevice> wide = MakeTestDevice(3, 10, true);  // more channels than records
    CDlgParamScroll page;
};

TEST_F(ChannelPage, PanelsSitInTheirPlaces)
{
    page.show();
    // Margins and gaps are 20 pixels: the 400-pixel tile at 20, the curve from 440 to 1680, and
    // the list below at 440 spanning both.
    EXPECT_EQ(page.LedTile()->geometry(), QRect(20, 20, 400, 400));
    EXPECT_EQ(Curve()->geometry(), QRect(440, 20, 1240, 400));
    EXPECT_EQ(page.ParamList()->geometry(), QRect(20, 440, 1660, 400));
    // 1680 is the curve's right edge and 840 is 440 + 400, the bottom of the list.
    EXPECT_EQ(page.ScrollSizes().total, QSize(1680, 840));
    EXPECT_EQ(Curve()->Chart()->GetTitle()->Lines(), std::vector<std::string>{"曲线图 1"});
}

// The curve's right edge, where the newest sample is drawn, stays 20 pixels inside the visible
// width whatever the page is given, down to the curve's smallest width, below which the page
// scrolls.
TEST_F(ChannelPage, LiveCurveFillsTheWidthItIsGiven)
{
    page.show();
    for (const QSize size : {QSize(1600, 900), QSize(1200, 500), QSize(2400, 1200)}) {
        page.resize(size);
        const int visible = page.viewport()->width();
        // right() is inclusive, hence the + 1.
        EXPECT_EQ(Curve()->geometry().right() + 1, visible - 20) << size.width();
        EXPECT_EQ(page.ParamList()->geometry().right(), Curve()->geometry().right()) << size.width();
        EXPECT_EQ(page.ScrollSizes().total.width(), visible - 20) << size.width();
    }
    // Too narrow: the curve keeps its smallest width and the scroll width becomes 440 + that
    // width, so the page scrolls sideways.
    page.resize(500, 900);
    EXPECT_EQ(Curve()->width(), kMinLiveCurveWidth);
    EXPECT_EQ(page.ScrollSizes().total.width(), 440 + kMinLiveCurveWidth);
}

TEST_F(ChannelPage, EveryCurveColourStandsOutOnTheLiveCurve)
{
    page.show();
    for (int i = 0; i < kSeriesColorCount; ++i) {
        // Series colour i as painted on the chart must reach a contrast of at least 3.0 by
        // PaintedLineContrast's measure.
        EXPECT_GE(PaintedLineContrast(*Curve()->Chart(), g_SeriesColors[i]), 3.0) << "colour " << i;
    }
}

TEST_F(ChannelPage, ShowingAChannelFillsEveryPanel)
{
    Curve()->RebuildSeries();
    EXPECT_EQ(g_LiveSeries.size(), 10u);  // 2 + the first 8 of 10 + none
    page.SetCurrentChannel(ChannelRef{first, 1}, first);

    EXPECT_EQ(page.LedTile()->Face().title, "D1-CH2");
    EXPECT_EQ(page.LedTile()->PvDisplay()->Text(), "20.1");
    EXPECT_EQ(page.ParamList()->List()->rowCount(), 1);
    ASSERT_TRUE(Curve()->CurrentSeries());
    EXPECT_EQ(Curve()->CurrentSeries()->GetName(), "D1-CH2");
    EXPECT_EQ(Curve()->Chart()->GetTitle()->Lines(), std::vector<std::string>{"<QM6-1 -- 2> 实时温度曲线图"});

    // Called on its own after the channel was shown, RefreshPanels is expected to put the tile
    // back to its reset face and empty the list.
    page.RefreshPanels();
    EXPECT_EQ(page.LedTile()->Face().title, "1");
    EXPECT_EQ(page.ParamList()->List()->rowCount(), 0);

    // A rebuild forgets the selection, so the next showing selects the new series.
    Curve()->RebuildSeries();
    EXPECT_FALSE(Curve()->CurrentSeries());
    page.SetCurrentChannel(ChannelRef{first, 1}, first);
    ASSERT_TRUE(Curve()->CurrentSeries());
    // Series are built device by device in the order the devices were added, so index 1 is the
    // first device's second channel.
    EXPECT_EQ(Curve()->CurrentSeries(), g_LiveSeries[1]);
}

TEST_F(ChannelPage, SamplesReachTheCurrentSeriesOnlyWhileMonitoring)
{
    // A ten-minute span, set back to 2 at the end because g_ChartSettings is global.
    g_ChartSettings.spanMinutes = 10;
    Curve()->RebuildSeries();
    page.SetCurrentChannel(ChannelRef{first, 0}, first);
    CDeviceChannel& channel = first->m_channels[0];
    channel.m_samples.Reset(2);
    CChartLineSerie* series = Curve()->CurrentSeries();
    ASSERT_TRUE(series);
    const double noon = OleDateFromCalendar({2026, 5, 4, 12, 0, 0});

    // Watching is off, so the sample is dropped and the series stays empty.
    Curve()->AddSample(&channel, 0x123456, 20.0, noon);
    EXPECT_EQ(series->GetPointsCount(), 0u);

    GetSerialCommandPool().SetWatchEnabled(true);
    for (int i = 0; i < 3; ++i) {
        // i / 86400.0 turns seconds into the fraction of a day that OLE dates count in.
        channel.PushChannelSample(noon + i / 86400.0, 20.0 + i);
        Curve()->AddSample(&channel, 0x123456, 20.0 + i, noon + i / 86400.0);
    }
    EXPECT_EQ(series->GetColor(), 0x123456u);
    EXPECT_EQ(series->GetPointsCount(), 1u);  // the full window drops the oldest point each time
    const CChartAxis* time = Curve()->Chart()->GetBottomAxis();
    // The axis ends one second past the newest sample at 12:00:02 and starts ten minutes and one
    // second before its end.
    EXPECT_EQ(FormatOleDate(time->GetMin(), "%H:%M:%S"), "11:50:02");
    EXPECT_EQ(FormatOleDate(time->GetMax(), "%H:%M:%S"), "12:00:03");
    g_ChartSettings.spanMinutes = 2;
}

// The live curve breaks as history does: after a pause in the samples, not at a slower pace.
TEST_F(ChannelPage, LiveCurveBreaksWhereSamplingPaused)
{
    Curve()->RebuildSeries();
    page.SetCurrentChannel(ChannelRef{first, 0}, first);
    CDeviceChannel& channel = first->m_channels[0];
    // Room for 600 samples, more than the 14 pushed.
    channel.m_samples.Reset(600);
    CChartLineSerie* series = Curve()->CurrentSeries();
    ASSERT_TRUE(series);
    GetSerialCommandPool().SetWatchEnabled(true);
    const double noon = OleDateFromCalendar({2026, 5, 4, 12, 0, 0});
    // 1 s samples, 3 s and 40 s pauses, a lone sample after a pause of a minute, 1 s again.
    const int seconds[] = {0, 1, 2, 3, 6, 7, 8, 48, 49, 50, 110, 200, 201, 202};
    for (int t : seconds) {
        channel.PushChannelSample(noon + t / 86400.0, 20.0);
        Curve()->AddSample(&channel, 0x123456, 20.0, noon + t / 86400.0);
    }
    std::vector<uint32_t> starts;
    // Starting from 1 leaves the first point out of the breaks.
    for (uint32_t i = 1; i < series->GetPointsCount(); ++i) {
        if (series->BeginsLine(i)) {
            starts.push_back(i);
        }
    }
    // Points 7, 10 and 11 are the samples at 48, 110 and 200 s, each after a pause of 40, 60 or 90
    // s; the 3 s pause before the sample at 6 s keeps the line going, and the lone sample at 110 s
    // makes a line of one point.
    EXPECT_EQ(starts, (std::vector<uint32_t>{7, 10, 11}));
}

TEST_F(ChannelPage, ChannelWithoutSeriesIgnoresSamples)
{
    page.SetCurrentChannel(ChannelRef{first, 0}, first);  // no series built yet
    GetSerialCommandPool().SetWatchEnabled(true);
    // With no series to add to, AddSample does nothing and makes no series current.
    Curve()->AddSample(&first->m_channels[0], 0, 20.0, 46000.0);
    EXPECT_FALSE(Curve()->CurrentSeries());
}

// Automatic ranges come at most one in 800 ms; the user's is taken at once.
TEST_F(ChannelPage, ValueAxisTakesOneChangeIn800msButTheUsersAtOnce)
{
    // The first automatic range is taken, as the axis check below shows.
    Curve()->SetValueAxisRange(10, 40);
    // Within 800 ms of the last change, an automatic range is refused and the call returns false.
    EXPECT_FALSE(Curve()->SetValueAxisRange(-5, 5));
    const CChartAxis* axis = Curve()->Chart()->GetLeftAxis();
    EXPECT_EQ(std::make_pair(axis->GetMin(), axis->GetMax()), std::make_pair(10.0, 40.0));
    Curve()->SetUserValueAxisRange(-5, 5);
    EXPECT_EQ(std::make_pair(axis->GetMin(), axis->GetMax()), std::make_pair(-5.0, 5.0));
    // The user's range also counts as a change, so an automatic range straight after it is refused
    // too.
    EXPECT_FALSE(Curve()->SetValueAxisRange(0, 100));
}

TEST(LiveCurveSeries, ColourFromDeviceAndChannel)
{
    EXPECT_EQ(LiveSeriesColor(0, 1), g_SeriesColors[1]);
    // The expected indices work out as (device × 16 + channel) mod 12: 1, then 18 mod 12 = 6, then
    // 255 mod 12 = 3.
    EXPECT_EQ(LiveSeriesColor(1, 2), g_SeriesColors[18 % 12]);
    EXPECT_EQ(LiveSeriesColor(15, 15), g_SeriesColors[(255 - 252) % 12]);
}

}  // namespace
