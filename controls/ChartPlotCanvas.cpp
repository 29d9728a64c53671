/*
 * Lays a drawing's spans at once, using an owner per pixel and, for long spans, each column's
 * covered runs, so pixels that series above already wrote are skipped. Lines are kept until Finish
 * blends them with the same owners. Begin, then BeginSeries and Add calls per series, then Finish.
 */
#include "controls/ChartPlotCanvas.h"

#include "controls/ChartAntiAliasedLine.h"

#include <algorithm>

void ChartPlotCanvas::Begin(ChartPixelSurface& surface)
{
    m_surface = &surface;
    m_owner = 0;
    m_pending = {};
    m_lines.clear();
    const Rect& clip = surface.Clip();
    // An empty clip gives no columns and no owners, so Finish returns early.
    const size_t width = clip.Width() > 0 && clip.Height() > 0 ? static_cast<size_t>(clip.Width()) : 0;
    m_columns.resize(width);
    // Inner vectors are cleared rather than dropped, so their capacity is reused by the next
    // drawing.
    for (std::vector<Covered>& column : m_columns) {
        column.clear();
    }
    m_owners.assign(width * static_cast<size_t>(std::max(clip.Height(), 0)), 0);
}

void ChartPlotCanvas::BeginSeries(uint32_t order, COLORREF color)
{
    // The previous series' pending span is laid with its own owner and colour before they change.
    LayPending();
    // Owners start at 1 because 0 marks pixels no series wrote; order 70000 gives 65535.
    m_owner = static_cast<uint16_t>(std::min<uint32_t>(order, 65534) + 1);
    m_color = color;
}

void ChartPlotCanvas::AddLongSpan(int x, int a, int b)
{
    // The column's covered runs take in a .. b.
    std::vector<Covered>& covered = m_columns[static_cast<size_t>(x - m_surface->Clip().left)];
    // The first run whose end reaches a - 1, the first that touches or overlaps a .. b.
    const auto first =
        std::lower_bound(covered.begin(), covered.end(), a - 1, [](const Covered& c, int row) { return c.hi < row; });
    int lo = a;
    int hi = b;
    int next = a;  // the first row of a .. b not yet accounted for
    auto it = first;
    // With runs {2,3} and {10,20} and span 5..12: rows 5..9 are filled, next becomes 21, and the
    // merged run is {5,20}.
    for (; it != covered.end() && it->lo <= b + 1; ++it) {
        if (it->lo > next) {
            Fill(x, next, it->lo - 1);
        }
        next = std::max(next, it->hi + 1);
        lo = std::min(lo, it->lo);
        hi = std::max(hi, it->hi);
    }
    if (next <= b) {
        Fill(x, next, b);
    }
    // No run touched the span, so it goes in as a new run, keeping the order.
    if (first == it) {
        covered.insert(first, {lo, hi});
    } else {
        *first = {lo, hi};
        // The touched runs merge into the first one and the others are erased, so the runs stay
        // disjoint and never touch.
        covered.erase(first + 1, it);
    }
}

void ChartPlotCanvas::AddLine(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    const Rect& clip = m_surface->Clip();
    // A line lying wholly beyond one side of the clip is dropped.
    const bool outside = std::max(x0, x1) < clip.left || std::min(x0, x1) >= clip.right ||
                         std::max(y0, y1) < clip.top || std::min(y0, y1) >= clip.bottom;
    // Before any BeginSeries the owner is 0 and lines are ignored.
    if (m_owner != 0 && !outside) {
        m_lines.push_back({m_owner, m_color, static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1),
                           static_cast<int>(y1)});
    }
}

void ChartPlotCanvas::Finish()
{
    LayPending();
    if (m_owners.empty()) {
        return;
    }
    // Lines were kept from the top series down; they blend from the bottom one up.
    for (auto line = m_lines.rbegin(); line != m_lines.rend(); ++line) {
        // Each line writes only pixels whose owner is at most its own, so spans and lines of
        // series above it are left in place.
        m_surface->UseOwners(m_owners.data(), line->owner);
        DrawAntiAliasedLine(*m_surface, line->x0, line->y0, line->x1, line->y1, line->color);
    }
    // Turns the owner check off for SetPixel calls made afterwards.
    m_surface->UseOwners(nullptr, 0);
    m_lines.clear();
}
