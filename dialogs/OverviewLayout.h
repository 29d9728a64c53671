#pragma once
#include <QPoint>
#include <QSize>

#include <cstddef>
#include <vector>

// Sizes a scrolling page gives its scroll bars: the whole content, one page, one line.
struct PageScrollSizes {
    QSize total;
    QSize page;
    QSize line;
};

// A page step is a whole number of steps (at least one) that fits the client area.
PageScrollSizes ComputePageScrollSizes(QSize total, QSize step, QSize client);

// Overview tiles: 400 x 400, 20 apart, the first at (20, 20), as many to a row as fit.
constexpr int kOverviewTileSize = 400;
constexpr int kOverviewTileStep = 420;
constexpr int kOverviewTileGap = kOverviewTileStep - kOverviewTileSize;

// The tiles a row holds whole in a client `clientWidth` wide, at least one.
int OverviewTilesPerRow(int clientWidth);
// Top-left corners of `count` tiles in page content coordinates, `perRow` to a row.
std::vector<QPoint> OverviewTilePositions(size_t count, int perRow);
// Scroll sizes of the overview page, `perRow` tiles to a row: 420 wide a tile and 420 high a row.
PageScrollSizes OverviewScrollSizes(size_t shownCount, int perRow, QSize client);
