/*
 * Mirrors segment polygons inside a glyph cell by copying their points. The minus one maps unit 0
 * to the last unit, so mirroring twice gives back the original points.
 */
#include "controls/DigiSegment.h"

CDSegment CDSegment::MirroredX(int cellWidth) const
{
    std::vector<DigiPoint> points = m_points;
    for (DigiPoint& p : points)
        p.x = cellWidth - 1 - p.x;
    return CDSegment(std::move(points));
}

CDSegment CDSegment::MirroredY(int cellHeight) const
{
    std::vector<DigiPoint> points = m_points;
    for (DigiPoint& p : points)
        p.y = cellHeight - 1 - p.y;
    return CDSegment(std::move(points));
}
