#include "controls/ChartPolyline.h"

#include <algorithm>
#include <cstdint>

namespace {

// The envelope of one run of pixels in a column, taken a pixel at a time: its first, lowest,
// highest and last pixel.
class ColumnRun {
public:
    explicit ColumnRun(ChartPixel first) : m_first(first), m_lowest(first), m_highest(first), m_last(first) {}

    int Column() const { return m_first.x; }
    void Add(ChartPixel p)
    {
        if (p.y < m_lowest.y) {
            m_lowest = p;
            m_lowestAt = m_length;
        }
        if (p.y > m_highest.y) {
            m_highest = p;
            m_highestAt = m_length;
        }
        m_last = p;
        ++m_length;
    }
    // Appends the envelope in the run's order, each pixel once; never more pixels than the run had.
    void AppendTo(std::vector<ChartPixel>& pixels, size_t& out) const
    {
        const auto put = [&](ChartPixel p) {
            if (out == 0 || !(pixels[out - 1] == p)) {
                pixels[out++] = p;
            }
        };
        const bool lowestFirst = m_lowestAt <= m_highestAt;
        put(m_first);
        put(lowestFirst ? m_lowest : m_highest);
        put(lowestFirst ? m_highest : m_lowest);
        put(m_last);
    }

private:
    ChartPixel m_first, m_lowest, m_highest, m_last;
    size_t m_lowestAt = 0;
    size_t m_highestAt = 0;
    size_t m_length = 1;
};

// Makes `pixels` the column envelopes of pixels 0 .. count - 1 that pixelAt(i) gives in turn;
// pixels holds at least count. pixelAt(i) may read pixels[i]: a run's envelope is no longer
// than the run, so the envelopes are written behind the read position.
template <typename PixelAt>
void ReplaceByColumnEnvelopes(std::vector<ChartPixel>& pixels, size_t count, PixelAt pixelAt)
{
    if (count == 0) {
        pixels.clear();
        return;
    }
    size_t out = 0;
    ColumnRun run(pixelAt(0));
    for (size_t i = 1; i < count; ++i) {
        const ChartPixel p = pixelAt(i);
        if (p.x == run.Column()) {
            run.Add(p);
        } else {
            run.AppendTo(pixels, out);
            run = ColumnRun(p);
        }
    }
    run.AppendTo(pixels, out);
    pixels.resize(out);
}

}  // namespace

std::vector<ChartPixel> MapToPixels(const SChartXYPoint* points, size_t count, const ChartAxisScale& xAxis,
                                    const ChartAxisScale& yAxis)
{
    // Local copies: the compiler need not reload them after every store of a pixel.
    const ChartAxisScale xScale = xAxis;
    const ChartAxisScale yScale = yAxis;
    std::vector<ChartPixel> pixels(count);
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        const ChartPixel p{ValueToPixel(xScale, points[i].X), ValueToPixel(yScale, points[i].Y)};
        if (kept == 0 || p.x != pixels[kept - 1].x || p.y != pixels[kept - 1].y) {
            pixels[kept++] = p;
        }
    }
    pixels.resize(kept);
    return pixels;
}

void ReduceToColumnEnvelope(std::vector<ChartPixel>& pixels)
{
    ReplaceByColumnEnvelopes(pixels, pixels.size(), [&](size_t i) { return pixels[i]; });
}

std::vector<ChartPixel> MapToColumnEnvelope(const SChartXYPoint* points, size_t count, const ChartAxisScale& xAxis,
                                            const ChartAxisScale& yAxis)
{
    const ChartAxisScale xScale = xAxis;
    const ChartAxisScale yScale = yAxis;
    std::vector<ChartPixel> pixels(count);
    ReplaceByColumnEnvelopes(pixels, count, [&](size_t i) {
        return ChartPixel{ValueToPixel(xScale, points[i].X), ValueToPixel(yScale, points[i].Y)};
    });
    return pixels;
}

namespace {

// Round half away from zero of num / den, den > 0.
int64_t RoundedQuotient(int64_t num, int64_t den)
{
    return num >= 0 ? (num + den / 2) / den : -((den / 2 - num) / den);
}

void TraceSegment(ChartPlotCanvas& canvas, ChartPixel from, ChartPixel to)
{
    if (from.x > to.x) {
        std::swap(from, to);
    }
    const int64_t adx = int64_t(to.x) - from.x;
    const int64_t dy = int64_t(to.y) - from.y;
    const int64_t ady = dy < 0 ? -dy : dy;
    if (adx == 0) {
        canvas.AddSpan(from.x, from.y, to.y);
        return;
    }
    const Rect& clip = canvas.Clip();
    const int64_t first = std::max<int64_t>(from.x, clip.left);
    const int64_t last = std::min<int64_t>(to.x, int64_t(clip.right) - 1);
    if (dy == 0 || adx == ady) {
        // A level or 45-degree line is solid: one pixel per column.
        const int64_t rise = dy == 0 ? 0 : (dy > 0 ? 1 : -1);
        for (int64_t x = first; x <= last; ++x) {
            const int64_t y = from.y + rise * (x - from.x);
            canvas.AddSpan(x, y, y);
        }
        return;
    }
    if (adx > ady) {
        canvas.AddLine(from.x, from.y, to.x, to.y);
        return;
    }
    // Column k of the segment takes the rows the ideal line passes from k - 1/2 to k + 1/2:
    // from.y + dy * (2k -+ 1) / (2 adx), rounded. Mapped pixels lie within about 2e9 of each
    // other, so the products stay below 2^63.
    const int64_t low = std::min(from.y, to.y);
    const int64_t high = std::max(from.y, to.y);
    const auto rowAtHalf = [&](int64_t twiceK) {
        return std::clamp<int64_t>(from.y + RoundedQuotient(dy * twiceK, 2 * adx), low, high);
    };
    int64_t top = rowAtHalf(2 * (first - from.x) - 1);
    for (int64_t x = first; x <= last; ++x) {
        const int64_t bottom = rowAtHalf(2 * (x - from.x) + 1);
        canvas.AddSpan(x, top, bottom);
        top = bottom;
    }
}

}  // namespace

void TracePolyline(ChartPlotCanvas& canvas, const std::vector<ChartPixel>& pixels)
{
    if (pixels.empty()) {
        return;
    }
    const auto [left, right] = std::minmax_element(pixels.begin(), pixels.end(),
                                                   [](const ChartPixel& a, const ChartPixel& b) { return a.x < b.x; });
    if (int64_t(right->x) - left->x < kLoneMarkColumns) {
        const auto [top, bottom] = std::minmax_element(
            pixels.begin(), pixels.end(), [](const ChartPixel& a, const ChartPixel& b) { return a.y < b.y; });
        // A pixel beyond every reading on each side, then as tall as a mark.
        const int64_t high = int64_t(top->y) - 1;
        const int64_t low = int64_t(bottom->y) + 1;
        const int64_t grow = std::max<int64_t>(kLoneMarkRows - 1 - (low - high), 0);
        for (int64_t x = int64_t(left->x) - 1; x <= int64_t(right->x) + 1; ++x) {
            canvas.AddSpan(x, high - grow / 2, low + (grow + 1) / 2);
        }
        return;
    }
    for (size_t i = 1; i < pixels.size(); ++i) {
        TraceSegment(canvas, pixels[i - 1], pixels[i]);
    }
}
