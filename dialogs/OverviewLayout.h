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

// Overview tiles: 400 x 400, 20 apart, four to a row, the first at (20, 20).
constexpr int kOverviewTileSize = 400;
constexpr int kOverviewTileStep = 420;
constexpr int kOverviewTilesPerRow = 4;

// Top-left corners of `count` tiles in page content coordinates.
std::vector<QPoint> OverviewTilePositions(size_t count);
// Scroll sizes of the overview page: 1680 wide, one 420 row per four tiles.
PageScrollSizes OverviewScrollSizes(size_t shownCount, QSize client);
