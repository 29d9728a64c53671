#pragma once
#include <vector>

// A point of a segment polygon in glyph units: x to the right, y downwards.
struct DigiPoint {
    int x = 0;
    int y = 0;
    bool operator==(const DigiPoint&) const = default;
};

// One segment of a glyph: a closed polygon (filled back to its first point).
class CDSegment {
public:
    explicit CDSegment(std::vector<DigiPoint> points) : m_points(std::move(points)) {}

    const std::vector<DigiPoint>& Points() const { return m_points; }

    // The mirror images inside a cell of the given width (x to width-1-x) or height (y to height-1-y).
    CDSegment MirroredX(int cellWidth) const;
    CDSegment MirroredY(int cellHeight) const;

private:
    std::vector<DigiPoint> m_points;
};
