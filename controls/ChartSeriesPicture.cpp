/*
 * Draws prepared series pictures into a QImage. The image's pixels are wrapped as a surface
 * clipped to the plot, the canvas receives the series from the last to the first, and each series
 * is cut at its line starts into polylines built from column envelopes.
 */
#include "controls/ChartSeriesPicture.h"

#include "controls/ChartPixelSurface.h"
#include "controls/ChartPlotCanvas.h"
#include "controls/ChartPolyline.h"
#include "controls/ChartVectorState.h"

#include <QImage>

namespace {

// One polyline for every line of points.
void DrawSeries(ChartPlotCanvas& canvas, const ChartSeriesPicture& series)
{
    const std::vector<SChartXYPoint>& points = *series.points;
    const auto count = static_cast<uint32_t>(points.size());
    uint32_t from = 0;
    // The loop runs once more than there are line starts, so the last line ends at count; with no
    // line starts the whole series is a single line.
    for (size_t line = 0; line <= series.lineStarts.size(); ++line) {
        const uint32_t to = line < series.lineStarts.size() ? series.lineStarts[line] : count;
        TracePolyline(canvas, MapToColumnEnvelope(points.data() + from, to - from, series.x, series.y));
        from = to;
    }
}

}  // namespace

void DrawSeriesPictures(QImage& image, const Rect& plot, const std::vector<ChartSeriesPicture>& series,
                        ChartPlotCanvas& canvas)
{
    // The clip is the plot widened by one on the right and bottom, so the plot's own right and
    // bottom edges are drawn; the stride is given in 32-bit pixels.
    ChartPixelSurface surface(reinterpret_cast<uint32_t*>(image.bits()), image.width(), image.height(),
                              static_cast<int>(image.bytesPerLine() / 4),
                              {plot.left, plot.top, plot.right + 1, plot.bottom + 1});
    ResetUpperVectorState();
    // The canvas takes the curves from the top one down.
    canvas.Begin(surface);
    uint32_t order = static_cast<uint32_t>(series.size());
    for (auto it = series.rbegin(); it != series.rend(); ++it) {
        // order counts down from size - 1, so each series keeps its index in `series` while the
        // canvas sees them from the top one down.
        canvas.BeginSeries(--order, it->color);
        DrawSeries(canvas, *it);
    }
    canvas.Finish();
}
