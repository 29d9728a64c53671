#pragma once
#include "controls/ChartPixelSurface.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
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
    // Rows y0 .. y1 (either order, both included) of column x. Inline: a redraw lays most
    // pixels through short spans.
    void AddSpan(int64_t x, int64_t y0, int64_t y1)
    {
        if (y0 > y1) {
            std::swap(y0, y1);
        }
        const Rect& clip = m_surface->Clip();
        if (m_owner == 0 || x < clip.left || x >= clip.right || y1 < clip.top || y0 >= clip.bottom) {
            return;
        }
        const int a = static_cast<int>(std::max<int64_t>(y0, clip.top));
        const int b = static_cast<int>(std::min<int64_t>(y1, clip.bottom - 1));
        // Neighbouring segments of a curve meet in a column: their spans are laid as one.
        if (m_pending.x == x && a <= m_pending.b + 1 && b >= m_pending.a - 1) {
            m_pending.a = std::min(m_pending.a, a);
            m_pending.b = std::max(m_pending.b, b);
            return;
        }
        LayPending();
        m_pending = {static_cast<int>(x), a, b};
    }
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

    // Writes the pixels of rows from .. to of column x (all inside the clip) that no series
    // above covers; a pixel's owner tells whether one does.
    void Fill(int x, int from, int to)
    {
        const Rect& clip = m_surface->Clip();
        const size_t width = static_cast<size_t>(clip.Width());
        uint16_t* owner = m_owners.data() + static_cast<size_t>(from - clip.top) * width + (x - clip.left);
        for (int y = from; y <= to; ++y, owner += width) {
            if (*owner == 0) {
                *owner = m_owner;
                m_surface->SetPixel(x, y, m_color);
            }
        }
    }
    // Lays the span kept for merging, if any.
    void LayPending()
    {
        if (m_pending.x == kNoColumn) {
            return;
        }
        if (m_pending.b - m_pending.a < kLongSpan) {
            Fill(m_pending.x, m_pending.a, m_pending.b);
        } else {
            AddLongSpan(m_pending.x, m_pending.a, m_pending.b);
        }
        m_pending.x = kNoColumn;
    }
    // A span of at least kLongSpan rows, clipped to rows a .. b of column x: it also skips
    // the runs that long spans above it covered, without looking at their pixels.
    void AddLongSpan(int x, int a, int b);

    static constexpr int kNoColumn = std::numeric_limits<int>::min();
    // Rows a .. b of column x, inside the clip, not laid yet.
    struct Span {
        int x = kNoColumn;
        int a = 0;
        int b = 0;
    };

    ChartPixelSurface* m_surface = nullptr;
    Span m_pending;
    // The current series' place + 1 (the places above 65534 share the top number); 0 owns the
    // pixels no series wrote.
    uint16_t m_owner = 0;
    COLORREF m_color = 0;
    std::vector<std::vector<Covered>> m_columns;
    std::vector<uint16_t> m_owners;  // one per pixel of the clip, row by row
    std::vector<Line> m_lines;
};
