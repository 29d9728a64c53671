/*
 * Tests the linear map between axis values and pixels, with its rounding, clamping and empty
 * cases, plus how a zoom drag is classified and how a zoom range is widened. A ChartAxisScale
 * holds the value range and the pixels at its two ends, so a vertical axis simply runs from the
 * larger pixel to the smaller.
 */
#include "controls/ChartAxisScale.h"
#include "controls/ChartZoom.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ChartMapping, ValuesToPixelsAndBack)
{
    const ChartAxisScale horizontal{0, 50, 100, 400, true};
    const ChartAxisScale vertical{0, 50, 300, 100, false};  // pixels grow downwards
    const struct {
        double value;
        int x, y;
    } cases[] = {{0, 100, 300}, {50, 400, 100}, {25, 250, 200}, {10.01, 160, 260}, {-5, 70, 320}, {60, 460, 60}};
    for (const auto& c : cases) {
        EXPECT_EQ(ValueToPixel(horizontal, c.value), c.x) << c.value;
        EXPECT_EQ(ValueToPixel(vertical, c.value), c.y) << c.value;
    }
    EXPECT_DOUBLE_EQ(PixelToValue(horizontal, 250), 25);
    EXPECT_DOUBLE_EQ(PixelToValue(vertical, 160), 35);
}

TEST(ChartMapping, EmptyRangeAndZeroLengthNeverDivide)
{
    // An empty range maps every value to the middle pixel; (100 + 401) / 2 = 250.5 lands on 250.
    const ChartAxisScale empty{7, 7, 100, 401, true};
    EXPECT_EQ(ValueToPixel(empty, 7), 250);
    EXPECT_EQ(ValueToPixel(empty, 1e9), 250);
    EXPECT_EQ(PixelToValue(empty, 300), 7);
    const ChartAxisScale emptyVertical{7, 7, 300, 100, false};
    EXPECT_EQ(ValueToPixel(emptyVertical, 7), 200);

    const ChartAxisScale flat{0, 50, 120, 120, true};
    EXPECT_EQ(ValueToPixel(flat, 30), 120);
    EXPECT_EQ(PixelToValue(flat, 120), 0);
}

TEST(ChartMapping, FarValuesStayWithinIntegerRange)
{
    // 1e6 over a 1e-12 range would be 1e21 pixels. The result stays within int range, and NaN maps
    // to 0.
    const ChartAxisScale narrow{0, 1e-12, 0, 1000, true};
    const int pixel = ValueToPixel(narrow, 1e6);
    EXPECT_GT(pixel, 1000);
    EXPECT_LE(pixel, 1000000000);
    EXPECT_EQ(ValueToPixel(narrow, std::nan("")), 0);
}

TEST(ChartZoom, DragDirectionDecides)
{
    // Dragging right and down zooms, while any drag leftward or upward undoes. A drag with no
    // height does nothing.
    EXPECT_EQ(ClassifyZoomDrag({100, 50, 300, 200}), ZoomDragAction::Zoom);
    EXPECT_EQ(ClassifyZoomDrag({300, 200, 100, 50}), ZoomDragAction::UndoPanZoom);
    EXPECT_EQ(ClassifyZoomDrag({100, 200, 300, 50}), ZoomDragAction::UndoPanZoom);
    EXPECT_EQ(ClassifyZoomDrag({100, 50, 100, 50}), ZoomDragAction::Nothing);
    EXPECT_EQ(ClassifyZoomDrag({100, 50, 300, 50}), ZoomDragAction::Nothing);
}

TEST(ChartZoom, LimitWidensUpwardsAndEmptyRangesStay)
{
    EXPECT_EQ(ZoomedRange({0, 50}, {20, 30}, 1.0), (ChartRange{20, 30}));
    // With a limit of 1.0, a selection narrower than that widens upward from its low end to
    // 20.1..21.1. An empty range or an infinite bound gives no range.
    EXPECT_EQ(ZoomedRange({0, 50}, {20.1, 20.4}, 1.0), (ChartRange{20.1, 21.1}));
    EXPECT_FALSE(ZoomedRange({5, 5}, {20, 30}, 1.0));
    EXPECT_FALSE(ZoomedRange({0, 50}, {20, INFINITY}, 1.0));
}
