#include "LedTestDevices.h"
#include "controls/DigiStatic.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgScroll.h"
#include "dialogs/LedTileFace.h"
#include "dialogs/OverviewLayout.h"
#include "TestApplication.h"

#include <gtest/gtest.h>

namespace {

TEST(OverviewLayout, NineTilesTakeThreeRowsOfFourAndWrapToNarrowerClients)
{
    const std::vector<QPoint> places = OverviewTilePositions(9, 4);
    const std::vector<QPoint> expected{{20, 20},   {440, 20},  {860, 20},  {1280, 20}, {20, 440},
                                       {440, 440}, {860, 440}, {1280, 440}, {20, 860}};
    EXPECT_EQ(places, expected);
    const PageScrollSizes sizes = OverviewScrollSizes(9, 4, QSize(1000, 300));
    EXPECT_EQ(sizes.total, QSize(1680, 1260));
    EXPECT_EQ(sizes.page, QSize(840, 420));  // two steps across, at least one down
    EXPECT_EQ(sizes.line, QSize(420, 420));
    EXPECT_EQ(OverviewScrollSizes(0, 4, QSize(1000, 300)).total, QSize(1680, 0));
    EXPECT_EQ(OverviewScrollSizes(9, 2, QSize(1000, 300)).total, QSize(840, 2100));

    // A row holds the tiles it shows whole after their gaps, one at least: four at 1920 x 1080
    // beside the project pane (1697), more on a wider screen.
    const std::pair<int, int> rows[] = {{300, 1},  {839, 1},  {840, 2},  {1259, 2},
                                        {1260, 3}, {1697, 4}, {2099, 4}, {2300, 5}};
    for (const auto& [width, perRow] : rows) {
        EXPECT_EQ(OverviewTilesPerRow(width), perRow) << width;
    }
    EXPECT_EQ(OverviewTilePositions(4, 3)[3], QPoint(20, 440));
}

// An overview page with the tiles of two devices, the way the view builds it.
class OverviewPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const auto& device : {first, second}) {
            for (uint32_t j = 0; j < device->m_nChannelCount; ++j)
                page.AddLedTile(device, j);
        }
        page.resize(1800, 900);
    }
    void TearDown() override { g_pCurDevice.reset(); }

    std::string PvOf(size_t tile) const { return g_AllLedTiles[tile]->PvDisplay()->Text(); }

    std::shared_ptr<CDevice> first = MakeTestDevice(1, 3, true);
    std::shared_ptr<CDevice> second = MakeTestDevice(2, 2, false);
    CDlgScroll page;
};

TEST_F(OverviewPage, FilterSplitsTilesAndShowPageShowsOnlyTheChosen)
{
    ASSERT_EQ(g_AllLedTiles.size(), 5u);
    EXPECT_TRUE(g_ShownLedTiles.empty());

    page.FilterTiles(second);
    ASSERT_EQ(g_ShownLedTiles.size(), 2u);
    EXPECT_EQ(g_HiddenLedTiles.size(), 3u);
    page.ShowFilteredTiles();
    page.ShowPage();
    EXPECT_EQ(g_ShownLedTiles[0]->pos(), QPoint(20, 20));
    EXPECT_EQ(g_ShownLedTiles[1]->pos(), QPoint(440, 20));
    EXPECT_FALSE(g_ShownLedTiles[0]->isHidden());
    EXPECT_TRUE(g_HiddenLedTiles[0]->isHidden());

    page.FilterTiles(nullptr);
    EXPECT_EQ(g_ShownLedTiles.size(), 5u);
    EXPECT_TRUE(g_HiddenLedTiles.empty());

    page.FilterTiles(MakeTestDevice(9, 2, true));  // a device without tiles
    page.ShowPage();
    EXPECT_TRUE(g_ShownLedTiles.empty());
    for (CDlgLedMain* tile : g_AllLedTiles)
        EXPECT_TRUE(tile->isHidden());
}

// However wide the page, every column of tiles lies whole inside it; the rows wrap and scroll.
TEST_F(OverviewPage, TilesWrapToThePageWidthAndNoneIsCut)
{
    for (int i = 0; i < 11; ++i)
        page.AddLedTile(first, 0);
    page.FilterTiles(nullptr);
    page.ShowFilteredTiles();
    page.show();
    for (const int width : {1290, 1336, 1000, 470}) {
        // From a page whose tiles all fit, so the vertical scroll bar shows up only with the wrap.
        page.resize(1800, 2000);
        page.ShowPage();
        QCoreApplication::processEvents();
        page.resize(width, 700);
        page.ShowPage();
        QCoreApplication::processEvents();
        for (const CDlgLedMain* tile : g_ShownLedTiles)
            EXPECT_LE(tile->geometry().right() + 1, page.viewport()->width()) << width;
        EXPECT_GT(g_ShownLedTiles.back()->geometry().bottom(), page.viewport()->height()) << width << ": scrolls down";
    }
    page.hide();
}

TEST_F(OverviewPage, RefreshShowsOfflineDevicesWithTheirOfflineLook)
{
    page.FilterTiles(nullptr);
    page.ShowFilteredTiles();
    // Without a current device every tile refreshes, hidden ones too.
    page.RefreshTiles();
    EXPECT_EQ(PvOf(0), "20.0");
    EXPECT_EQ(PvOf(2), "20.2");

    // A device that goes offline shows dashes in both displays, never its last values; with
    // a current device only its tiles refresh.
    first->m_bOnline = false;
    second->m_bOnline = true;
    g_pCurDevice = first;
    page.FilterTiles(first);
    page.RefreshTiles();
    EXPECT_EQ(PvOf(0), kLedNoValue);
    EXPECT_EQ(g_AllLedTiles[0]->SvDisplay()->Text(), kLedNoValue);
    EXPECT_EQ(PvOf(3), kLedNoValue);  // the other device's tile is not refreshed: it was offline
    EXPECT_EQ(page.FilterDevice(), first);
}

TEST_F(OverviewPage, RemovingADeviceLeavesNoTileOfItAnywhere)
{
    page.FilterTiles(nullptr);
    page.LayoutTiles();
    const QPoint placeOfFourth = g_AllLedTiles[3]->pos();
    page.RemoveDeviceTiles(first.get());
    ASSERT_EQ(g_AllLedTiles.size(), 2u);
    EXPECT_EQ(g_ShownLedTiles.size(), 2u);
    for (CDlgLedMain* tile : g_AllLedTiles)
        EXPECT_EQ(tile->Device(), second);
    EXPECT_EQ(g_AllLedTiles[0]->pos(), placeOfFourth);  // until the next layout

    page.DestroyAllTiles();
    EXPECT_TRUE(g_AllLedTiles.empty());
    EXPECT_TRUE(g_ShownLedTiles.empty());
}

}  // namespace

// Tiles rebuilt while the channel page is on view are made without displays; the overview
// shown later gives every shown tile its digits.
TEST_F(OverviewPage, ShowPageGivesTilesMadeOffViewTheirDigits)
{
    page.FilterTiles(first);
    page.LayoutTiles();
    page.ShowPage();
    for (CDlgLedMain* tile : g_ShownLedTiles) {
        ASSERT_TRUE(tile->HasDigits());
        EXPECT_FALSE(tile->PvDisplay()->isHidden());
        EXPECT_FALSE(tile->SvDisplay()->isHidden());
    }
    for (CDlgLedMain* tile : g_HiddenLedTiles)
        EXPECT_FALSE(tile->HasDigits());
    page.RefreshTiles();
    EXPECT_EQ(PvOf(0), "20.0");
}
