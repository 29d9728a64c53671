/*
 * Grid arithmetic of the overview page: tiles per row from the client width, each tile's top-left
 * corner, and the scroll sizes of the resulting content. Page steps are whole multiples of one
 * tile step.
 */
#include "dialogs/OverviewLayout.h"

#include <algorithm>

PageScrollSizes ComputePageScrollSizes(QSize total, QSize step, QSize client)
{
    // Example: a client 1000 wide with a step of 420 fits 2 steps, so a page scrolls 840; a
    // narrower client still pages one step.
    const int across = step.width() > 0 ? std::max(1, client.width() / step.width()) : 1;
    const int down = step.height() > 0 ? std::max(1, client.height() / step.height()) : 1;
    return {total, QSize(step.width() * across, step.height() * down), step};
}

int OverviewTilesPerRow(int clientWidth)
{
    // Each tile takes the gap before it; the last needs none after it.
    return std::max(clientWidth / kOverviewTileStep, 1);
}

std::vector<QPoint> OverviewTilePositions(size_t count, int perRow)
{
    const size_t across = static_cast<size_t>(std::max(perRow, 1));
    std::vector<QPoint> positions;
    positions.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int column = static_cast<int>(i % across);
        const int row = static_cast<int>(i / across);
        positions.emplace_back(kOverviewTileGap + column * kOverviewTileStep, kOverviewTileGap + row * kOverviewTileStep);
    }
    return positions;
}

PageScrollSizes OverviewScrollSizes(size_t shownCount, int perRow, QSize client)
{
    perRow = std::max(perRow, 1);
    // Rounds up: 5 tiles at 2 to a row make 3 rows, 1260 high.
    const int rows = static_cast<int>((shownCount + perRow - 1) / perRow);
    const QSize step(kOverviewTileStep, kOverviewTileStep);
    // The content is as wide as a full row even when fewer tiles are shown.
    return ComputePageScrollSizes(QSize(kOverviewTileStep * perRow, rows * kOverviewTileStep), step, client);
}
