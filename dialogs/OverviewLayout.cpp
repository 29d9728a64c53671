#include "dialogs/OverviewLayout.h"

#include <algorithm>

PageScrollSizes ComputePageScrollSizes(QSize total, QSize step, QSize client)
{
    const int across = step.width() > 0 ? std::max(1, client.width() / step.width()) : 1;
    const int down = step.height() > 0 ? std::max(1, client.height() / step.height()) : 1;
    return {total, QSize(step.width() * across, step.height() * down), step};
}

std::vector<QPoint> OverviewTilePositions(size_t count)
{
    std::vector<QPoint> positions;
    positions.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const int column = static_cast<int>(i % kOverviewTilesPerRow);
        const int row = static_cast<int>(i / kOverviewTilesPerRow);
        positions.emplace_back(20 + column * kOverviewTileStep, 20 + row * kOverviewTileStep);
    }
    return positions;
}

PageScrollSizes OverviewScrollSizes(size_t shownCount, QSize client)
{
    const int rows = static_cast<int>((shownCount + kOverviewTilesPerRow - 1) / kOverviewTilesPerRow);
    const QSize step(kOverviewTileStep, kOverviewTileStep);
    return ComputePageScrollSizes(QSize(kOverviewTileStep * kOverviewTilesPerRow, rows * kOverviewTileStep), step,
                                  client);
}
