#pragma once
#include "controls/ChartPixelSurface.h"

#include <cstdint>
#include <vector>

// Puts the series of a chart on the plot: solid vertical spans (a column's share of a steep or
// dense stretch of a curve, and the marks of lone points) and one-pixel anti-aliased lines (the
// shallow segments). The series come from the top one (drawn last) down, and a span writes only
// the pixels no series above it covers, so each pixel is written once and a redraw costs about
// what the plot's columns cost however many curves cross them (a long span skips the rows that
// long spans above it cover without visiting them). The lines are kept and blended
// in drawing order by Finish(), skipping the pixels a span of a series above them covers.
// A canvas keeps its buffers from one drawing to the next.
class ChartPlotCanvas {
public:
    // Starts a drawing on `surface` within its clip; the surface must outlive Finish().
    void Begin(ChartPixelSurface& surface);

    const Rect& Clip() const { return m_surface->Clip(); }
    // Starts a series' drawing in `color`; `order` is its place in drawing order, and each
    // series begun has a lower place than the one before.
    void BeginSeries(uint32_t order, COLORREF color);
    // Rows y0 .. y1 (either order, both included) of column x.
    void AddSpan(int64_t x, int64_t y0, int64_t y1);
    // An anti-aliased line between two pixels.
    void AddLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
    // Blends the lines.
    void Finish();

private:
    // Spans of at least this many rows are long: their columns keep the runs they cover.
    static constexpr int kLongSpan = 4;
    // The rows of one column that long spans already cover: disjoint, ascending, never touching.
    struct Covered {
        int lo;
        int hi;
    };
    struct Line {
        uint16_t owner;
        COLORREF color;
        int x0, y0, x1, y1;  // pixels stay within the mapping's limits
    };

    ChartPixelSurface* m_surface = nullptr;
    // The current series' place + 1 (the places above 65534 share the top number); 0 owns the
    // pixels no series wrote.
    uint16_t m_owner = 0;
    COLORREF m_color = 0;
    std::vector<std::vector<Covered>> m_columns;
    std::vector<uint16_t> m_owners;  // one per pixel of the clip, row by row
    std::vector<Line> m_lines;
};
