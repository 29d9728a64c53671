#include "controls/ComboListCtrlCells.h"
#include "controls/ComboListCtrlGeometry.h"

#include <gtest/gtest.h>

TEST(ComboListCtrlGeometry, BoundaryPixelBelongsToTheLeftColumn)
{
    const std::vector<int> widths{40, 80, 140};
    const struct {
        int rowLeft, x, column;
    } cases[] = {
        {0, 0, 0},    {0, 39, 0},   {0, 40, 0},     {0, 41, 1},    {0, 120, 1},  {0, 121, 2},
        {0, 259, 2},  {0, 260, -1}, {0, -1, -1},    {-30, 10, 0},  {-30, 11, 1}, {-30, -31, -1},
        {-30, -30, 0}, {-30, 229, 2},  {-30, 230, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HitTestColumn(c.rowLeft, widths, c.x), c.column) << "row left " << c.rowLeft << ", x " << c.x;
    EXPECT_EQ(HitTestColumn(0, {}, 0), -1);
}

TEST(ComboListCtrlGeometry, ScrollsAColumnIntoTheClientArea)
{
    const struct {
        int x, width, clientWidth, scroll;
    } cases[] = {
        {-50, 80, 200, -50}, // starts left of the client area: its left edge comes to the left edge
        {250, 80, 200, 250}, // starts right of it: the same
        {150, 80, 200, 30},  // reaches past the right edge: its right edge comes to it
        {100, 80, 200, 0},   {120, 80, 200, 0}, {0, 300, 200, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HorizontalScrollToShow(c.x, c.width, c.clientWidth), c.scroll) << c.x << " + " << c.width;
}

TEST(ComboListCtrlCells, UndescribedCellsAreReadOnlyAndTheLastDescriptionCounts)
{
    EditableCells cells;
    EXPECT_TRUE(cells.IsReadOnly(0, 3));
    cells.Set(0, 3, true);
    cells.Set(7, 3, false);
    EXPECT_FALSE(cells.IsReadOnly(0, 3));
    EXPECT_TRUE(cells.IsReadOnly(3, 0));
    EXPECT_TRUE(cells.IsReadOnly(7, 3));
    cells.Set(0, 3, false);
    EXPECT_TRUE(cells.IsReadOnly(0, 3));
}
