/*
 * Checks how a string of glyphs is placed in a client area. With DIGI_KEEP_ASPECT the glyphs keep
 * their scale and are right-aligned and centred; without it they are stretched to fill. Also
 * checked are how segment points map into a cell and how an outline colour is blended.
 */
#include "controls/DigiLayout.h"
#include "controls/DigiStyle.h"
#include "controls/DigiText.h"

#include <gtest/gtest.h>

TEST(DigiLayout, KeepAspectRightAlignsAndCentres)
{
    const auto chars = BuildDigiChars("0.0", DIGI_DEFAULT_STYLE);
    const auto cells = LayoutDigiCells(chars, 300, 83, DIGI_KEEP_ASPECT);
    ASSERT_EQ(cells.size(), 3u);
    // At height 83 the scale is 1, and the glyphs total 49 + 18 + 49 = 116 wide, so the first
    // starts at 300 − 116 = 184.
    EXPECT_DOUBLE_EQ(cells[0].left, 184);
    EXPECT_DOUBLE_EQ(cells[1].left, 233);
    EXPECT_DOUBLE_EQ(cells[2].left, 251);
    EXPECT_DOUBLE_EQ(cells[2].width, 49);
    EXPECT_DOUBLE_EQ(cells[0].top, 0);
    EXPECT_DOUBLE_EQ(cells[0].height, 83);

    // A width of 116 allows scale 1 only, so the height of 83 is centred: top is (166 − 83) / 2 =
    // 41.5.
    const auto tall = LayoutDigiCells(chars, 116, 166, DIGI_KEEP_ASPECT);
    EXPECT_DOUBLE_EQ(tall[0].left, 0);
    EXPECT_DOUBLE_EQ(tall[0].top, 41.5);
    EXPECT_DOUBLE_EQ(tall[0].height, 83);
}

TEST(DigiLayout, StretchFillsTheClientArea)
{
    const auto cells = LayoutDigiCells(BuildDigiChars("0.0", 0), 232, 166, 0);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_DOUBLE_EQ(cells[0].left, 0);
    // Stretched to 232, twice 116, the first 0 spans 98 pixels and the point 36.
    EXPECT_DOUBLE_EQ(cells[1].left, 98);
    EXPECT_DOUBLE_EQ(cells[1].width, 36);
    EXPECT_DOUBLE_EQ(cells[2].left + cells[2].width, 232);
    EXPECT_DOUBLE_EQ(cells[0].height, 166);
    EXPECT_TRUE(LayoutDigiCells({}, 300, 83, DIGI_KEEP_ASPECT).empty());
}

TEST(DigiLayout, SegmentPointsRoundHalfUpIntoTheCell)
{
    const CDSegment segment({{5, 4}, {43, 78}});
    const DigiCell cell{10, 1.5, 24.5, 41.5};
    EXPECT_EQ(MapSegmentToCell(segment, cell, 49), (std::vector<DigiPoint>{{13, 4}, {32, 41}}));
}

TEST(DigiLayout, SoftOutlineBlendsAQuarterOfTheBackground)
{
    // Each channel keeps three quarters of the segment colour and adds a quarter of the
    // background: 0xFF · 3/4 gives 0xBF, and 0x80 / 4 + 0xBF gives 0xDF.
    EXPECT_EQ(SoftOutlineColor(0x00FF00, 0x000000), 0x00BF00u);
    EXPECT_EQ(SoftOutlineColor(0x000000, 0xFFFFFF), 0x3F3F3Fu);
    EXPECT_EQ(SoftOutlineColor(0x0000FF, 0x808080), 0x2020DFu);
}
