/*
 * Base class for a chart axis. It keeps a ChartAxisScale (range and pixel extent), an unzoomed
 * range that UndoZoom returns to, the series bound to it, and the tick labels laid out last. The
 * chart drives layout in order: SetExtentAndBand, then RefreshTicks, then ReserveMargin.
 * RefreshTicks asks the derived class for the step and first tick, lays out labels, coarsens while
 * they crowd, and fills the grid. Draw only paints what RefreshTicks stored. SetMinMax and
 * RefreshAutoRange set both the current and the unzoomed range; zoom and pan change only the
 * current one.
 */
#include "controls/ChartAxis.h"

#include "controls/ChartCtrl.h"
#include "controls/ChartFont.h"
#include "controls/ChartSerie.h"
#include "controls/ChartZoom.h"
#include "framework/QtColor.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// This cap keeps a step that is tiny relative to the range from producing an unbounded tick list.
constexpr size_t kMaxTicks = 1000;
constexpr int kLabelGap = 6;        // pixels between labels side by side
// This bounds the coarsening rounds in RefreshTicks, even if a derived CoarsenTicks always
// succeeds.
constexpr size_t kMaxCoarsening = 64;

// Whether two neighbouring labels overlap (or come closer than a gap side by side) or read the same.
bool LabelsCrowd(const std::vector<ChartTickLabel>& labels)
{
    // Only neighbours are compared, since labels are in tick order along the axis.
    for (size_t i = 1; i < labels.size(); ++i) {
        const Rect& a = labels[i - 1].box;
        const Rect& b = labels[i].box;
        // For example, a.right 100 and b.left 104 are not apart across, since 106 > 104, and they
        // crowd if their rows overlap.
        const bool apartAcross = a.right + kLabelGap <= b.left || b.right + kLabelGap <= a.left;
        const bool apartAlong = a.bottom <= b.top || b.bottom <= a.top;
        // Two neighbours with equal text also count as crowding, which forces a coarser step.
        if ((!apartAcross && !apartAlong) || labels[i].text == labels[i - 1].text) {
            return true;
        }
    }
    return false;
}

}  // namespace

CChartAxis::~CChartAxis() = default;

void CChartAxis::AttachTo(CChartCtrl* chart, bool horizontal)
{
    m_chart = chart;
    m_scale.horizontal = horizontal;
    m_grid.SetHorizontal(horizontal);
}

void CChartAxis::RefreshChart() const
{
    if (m_chart) {
        m_chart->Refresh();
    }
}

void CChartAxis::SetMinMax(double min, double max)
{
    // A NaN or infinite bound leaves both ranges unchanged and triggers no refresh.
    if (!std::isfinite(min) || !std::isfinite(max)) {
        return;
    }
    m_scale.min = m_unzoomedMin = min;
    m_scale.max = m_unzoomedMax = max;
    RefreshChart();
}

void CChartAxis::SetAutomatic(bool automatic)
{
    m_automatic = automatic;
    RefreshAutoRange();
}

void CChartAxis::SetTextColor(COLORREF color)
{
    m_textColor = color;
    RefreshChart();
}

void CChartAxis::SetZoomMinMax(double min, double max)
{
    // When ZoomedRange yields nothing, the current range is kept. The unzoomed range is untouched
    // either way, so UndoZoom can return to it.
    if (const auto range = ZoomedRange({m_scale.min, m_scale.max}, {min, max}, m_zoomLimit)) {
        m_scale.min = range->min;
        m_scale.max = range->max;
    }
}

void CChartAxis::PanAxis(int fromPixel, int toPixel)
{
    // For example, dragging a horizontal axis from pixel 100 to 120 gives a negative shift. The
    // range moves down, so the value that was under 100 now shows under 120.
    const double shift = ScreenToValue(fromPixel) - ScreenToValue(toPixel);
    SetZoomMinMax(m_scale.min + shift, m_scale.max + shift);
}

void CChartAxis::UndoZoom()
{
    m_scale.min = m_unzoomedMin;
    m_scale.max = m_unzoomedMax;
}

std::vector<double> CChartAxis::TickValues() const
{
    if (m_scale.IsEmptyRange()) {
        // An empty range never consults the derived class and yields only min.
        return {m_scale.min};
    }
    std::vector<double> ticks{GetFirstTickValue()};
    while (ticks.size() < kMaxTicks) {
        const std::optional<double> next = GetNextTickValue(ticks.back());
        // The `!(next > back)` test also stops on NaN, which compares false.
        if (!next || !(*next > ticks.back())) {
            break;
        }
        ticks.push_back(*next);
    }
    return ticks;
}

void CChartAxis::RegisterSeries(CChartSerie* series)
{
    // Registering the same series twice keeps a single entry.
    if (std::find(m_seriesList.begin(), m_seriesList.end(), series) == m_seriesList.end()) {
        m_seriesList.push_back(series);
    }
}

void CChartAxis::UnregisterSeries(CChartSerie* series)
{
    m_seriesList.erase(std::remove(m_seriesList.begin(), m_seriesList.end(), series), m_seriesList.end());
}

void CChartAxis::RefreshAutoRange()
{
    if (!m_automatic) {
        return;
    }
    // Seeded from the first series that has points, so an empty series does not pull
    // the range to 0; no points at all give 0 .. 0.
    bool seeded = false;
    double low = 0.0;
    double high = 0.0;
    for (const CChartSerie* series : m_seriesList) {
        double seriesLow = 0.0;
        double seriesHigh = 0.0;
        const bool has = m_scale.horizontal ? series->GetSerieXMinMax(seriesLow, seriesHigh)
                                            : series->GetSerieYMinMax(seriesLow, seriesHigh);
        if (!has) {
            continue;
        }
        // For example, series 2..5, an empty series, and -1..3 give -1..5.
        low = seeded ? std::min(low, seriesLow) : seriesLow;
        high = seeded ? std::max(high, seriesHigh) : seriesHigh;
        seeded = true;
    }
    // A non-finite extreme leaves the range as it was, and an unchanged range skips the chart
    // refresh.
    if (!std::isfinite(low) || !std::isfinite(high) || (low == m_scale.min && high == m_scale.max)) {
        return;
    }
    m_scale.min = m_unzoomedMin = low;
    m_scale.max = m_unzoomedMax = high;
    RefreshChart();
}

void CChartAxis::SetExtentAndBand(const Rect& plot, const Rect& working)
{
    m_axisRect = working;
    if (m_scale.horizontal) {
        // Horizontal axes put min at the left and vertical ones at the bottom. endPos is clamped
        // so that a plot narrower than both margins gives length 0, never a negative length. A
        // horizontal axis's band starts at the plot's bottom edge; a vertical one's ends at the
        // plot's left edge.
        m_scale.startPos = plot.left + kPlotMargin;
        m_scale.endPos = std::max(plot.right - kPlotMargin, m_scale.startPos);
        m_axisRect.top = plot.bottom;
    } else {
        m_scale.startPos = plot.bottom - kPlotMargin;
        m_scale.endPos = std::min(plot.top + kPlotMargin, m_scale.startPos);
        m_axisRect.right = plot.left;
    }
}

void CChartAxis::RefreshTicks()
{
    // The derived class recomputes its step only in auto-tick mode. The first tick is refreshed
    // every time because the range may have moved.
    if (m_autoTicks) {
        RefreshTickIncrement();
    }
    RefreshFirstTick();
    m_tickLabels = LayOutTickLabels();
    // This stops once labels no longer crowd, when no coarser step exists, or after kMaxCoarsening
    // rounds.
    for (size_t i = 0; m_autoTicks && i < kMaxCoarsening && LabelsCrowd(m_tickLabels) && CoarsenTicks(); ++i) {
        RefreshFirstTick();
        m_tickLabels = LayOutTickLabels();
    }
    m_grid.ClearTicks();
    // The grid gets every tick's pixel; labels and Draw skip those outside the extent.
    for (double tick : TickValues()) {
        m_grid.AddTick(ValueToScreen(tick));
    }
}

std::vector<ChartTickLabel> CChartAxis::LayOutTickLabels() const
{
    const QFont font = ChartFont(m_fontName, m_fontSize);
    const Rect& band = m_axisRect;
    const int low = std::min(m_scale.startPos, m_scale.endPos);
    const int high = std::max(m_scale.startPos, m_scale.endPos);
    std::vector<ChartTickLabel> labels;
    for (double tick : TickValues()) {
        const int pixel = ValueToScreen(tick);
        // Ticks mapped outside the axis extent get no label.
        if (pixel < low || pixel > high) {
            continue;
        }
        std::string text = GetTickLabel(tick);
        const ChartTextSize size = MeasureChartText(font, text);
        // Vertical-axis labels start 4 pixels into the band and are centred on their tick's row.
        int left = band.left + 4;
        int top = pixel - size.height / 2;
        if (m_scale.horizontal) {
            // Kept inside the chart should the label be wider than the margin laid out for it.
            left = std::clamp(pixel - size.width / 2, band.left, std::max(band.left, band.right - size.width));
            top = band.top + 5;
        }
        labels.push_back({std::move(text), {left, top, left + size.width, top + size.height}});
    }
    return labels;
}

ChartTextSize CChartAxis::LargestLabel() const
{
    ChartTextSize largest;
    // This uses the labels from the last RefreshTicks, so ticks must be laid out before margins
    // are reserved, as LayOut does.
    for (const ChartTickLabel& label : TickLabels()) {
        largest.width = std::max(largest.width, label.box.Width());
        largest.height = std::max(largest.height, label.box.Height());
    }
    return largest;
}

void CChartAxis::ReserveMargin(Rect& plot, const Rect& working) const
{
    const ChartTextSize label = LargestLabel();
    if (m_scale.horizontal) {
        // A label is centred on its tick, and ticks may fall on either end of the plot.
        const int halfLabel = (label.width + 1) / 2;
        // This leaves room for the label's height plus its 5-pixel drop below the axis, with one
        // row to spare.
        plot.bottom = std::min(plot.bottom, working.bottom - (label.height + 6));
        plot.left = std::max(plot.left, working.left + 3 + halfLabel);
        plot.right = std::min(plot.right, working.right - 3 - halfLabel);
    } else {
        // Labels start 4 pixels into the band, so 10 leaves a gap between the widest label and the
        // axis line.
        plot.left = std::max(plot.left, working.left + label.width + 10);
        // Labels are centred on their ticks, so half a label's height must fit above the top tick.
        plot.top = std::max(plot.top, working.top + label.height / 2 + 3);
    }
}

void CChartAxis::Draw(QPainter& painter, const Rect& plot) const
{
    const QFont font = ChartFont(m_fontName, m_fontSize);
    const QPen axisPen(ToQColor(m_axisColor), 0);
    const QPen textPen(ToQColor(m_textColor), 0);
    const Rect& band = m_axisRect;
    const int low = std::min(m_scale.startPos, m_scale.endPos);
    const int high = std::max(m_scale.startPos, m_scale.endPos);

    // save and restore keep this font and these pens from leaking into the chart's later drawing.
    painter.save();
    painter.setFont(font);
    painter.setPen(axisPen);
    if (m_scale.horizontal) {
        // The axis line lies one pixel inside the band, and ticks reach 3 pixels further out from
        // it.
        DrawChartLine(painter, m_scale.startPos, band.top + 1, m_scale.endPos, band.top + 1);
    } else {
        DrawChartLine(painter, band.right - 1, m_scale.startPos, band.right - 1, m_scale.endPos);
    }
    for (int pixel : m_grid.TickPositions()) {
        if (pixel < low || pixel > high) {
            continue;
        }
        if (m_scale.horizontal) {
            DrawChartLine(painter, pixel, band.top + 1, pixel, band.top + 4);
        } else {
            DrawChartLine(painter, band.right - 1, pixel, band.right - 4, pixel);
        }
    }
    painter.setPen(textPen);
    for (const ChartTickLabel& label : TickLabels()) {
        DrawChartText(painter, label.box.left, label.box.top, label.text);
    }
    // The grid is drawn last, over the labels and ticks.
    m_grid.Draw(painter, plot);
    painter.restore();
}
