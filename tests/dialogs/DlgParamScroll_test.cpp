#include "LedTestDevices.h"
#include "comm/SerialCommandPool.h"
#include "controls/ChartCtrl.h"
#include "controls/ComboListCtrl.h"
#include "controls/DigiStatic.h"
#include "dialogs/DlgChart.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgParam.h"
#include "dialogs/DlgParamScroll.h"
#include "dialogs/LiveCurveSeries.h"
#include "model/ChartSettings.h"
#include "model/Project.h"
#include "model/SeriesColors.h"
#include "platform/OleDate.h"
#include "tests/controls/DigiTestApplication.h"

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
        first->m_channels[1].m_wordItems[7].used = true;
        page.resize(1700, 900);
    }
    void TearDown() override
    {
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
    EXPECT_EQ(page.LedTile()->geometry(), QRect(20, 20, 400, 400));
    EXPECT_EQ(Curve()->geometry(), QRect(440, 20, 1200, 400));
    EXPECT_EQ(page.ParamList()->geometry(), QRect(20, 440, 1620, 400));
    EXPECT_EQ(page.ScrollSizes().total, QSize(1640, 840));
    EXPECT_EQ(Curve()->Chart()->GetTitle()->Lines(), std::vector<std::string>{"曲线图 1"});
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

    page.RefreshPanels();
    EXPECT_EQ(page.LedTile()->Face().title, "1");
    EXPECT_EQ(page.ParamList()->List()->rowCount(), 0);

    // A rebuild forgets the selection, so the next showing selects the new series.
    Curve()->RebuildSeries();
    EXPECT_FALSE(Curve()->CurrentSeries());
    page.SetCurrentChannel(ChannelRef{first, 1}, first);
    ASSERT_TRUE(Curve()->CurrentSeries());
    EXPECT_EQ(Curve()->CurrentSeries(), g_LiveSeries[1]);
}

TEST_F(ChannelPage, SamplesReachTheCurrentSeriesOnlyWhileMonitoring)
{
    g_ChartSettings.spanMinutes = 10;
    Curve()->RebuildSeries();
    page.SetCurrentChannel(ChannelRef{first, 0}, first);
    CDeviceChannel& channel = first->m_channels[0];
    channel.m_samples.Reset(2);
    CChartLineSerie* series = Curve()->CurrentSeries();
    ASSERT_TRUE(series);
    const double noon = OleDateFromCalendar({2026, 5, 4, 12, 0, 0});

    Curve()->AddSample(&channel, 0x123456, 20.0, noon);
    EXPECT_EQ(series->GetPointsCount(), 0u);

    GetSerialCommandPool().SetWatchEnabled(true);
    for (int i = 0; i < 3; ++i) {
        channel.PushChannelSample(noon + i / 86400.0, 20.0 + i);
        Curve()->AddSample(&channel, 0x123456, 20.0 + i, noon + i / 86400.0);
    }
    EXPECT_EQ(series->GetColor(), 0x123456u);
    EXPECT_EQ(series->GetPointsCount(), 1u);  // the full window drops the oldest point each time
    const CChartAxis* time = Curve()->Chart()->GetBottomAxis();
    EXPECT_EQ(FormatOleDate(time->GetMin(), "%H:%M:%S"), "11:50:02");
    EXPECT_EQ(FormatOleDate(time->GetMax(), "%H:%M:%S"), "12:00:03");
    g_ChartSettings.spanMinutes = 2;
}

TEST_F(ChannelPage, ChannelWithoutSeriesIgnoresSamples)
{
    page.SetCurrentChannel(ChannelRef{first, 0}, first);  // no series built yet
    GetSerialCommandPool().SetWatchEnabled(true);
    Curve()->AddSample(&first->m_channels[0], 0, 20.0, 46000.0);
    EXPECT_FALSE(Curve()->CurrentSeries());
}

TEST_F(ChannelPage, ValueAxisTakesOneChangeIn800ms)
{
    Curve()->SetValueAxisRange(10, 40);
    Curve()->SetValueAxisRange(-5, 5);
    const CChartAxis* axis = Curve()->Chart()->GetLeftAxis();
    EXPECT_EQ(axis->GetMin(), 10);
    EXPECT_EQ(axis->GetMax(), 40);
}

TEST(LiveCurveSeries, ColourFromDeviceAndChannel)
{
    EXPECT_EQ(LiveSeriesColor(0, 1), g_SeriesColors[1]);
    EXPECT_EQ(LiveSeriesColor(1, 2), g_SeriesColors[18 % 12]);
    EXPECT_EQ(LiveSeriesColor(15, 15), g_SeriesColors[(255 - 252) % 12]);
}

}  // namespace
