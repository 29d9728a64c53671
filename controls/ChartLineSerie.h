#pragma once
#include "controls/ChartXYSerie.h"

// A series drawn as a line through its points in the order they were added, broken before
// every point that begins a new line. A full redraw joins the points with one-pixel
// anti-aliased lines; appended points are joined with the series' pen width until the next
// full redraw.
class CChartLineSerie : public CChartXYSerie {
public:
    explicit CChartLineSerie(CChartCtrl* chart) : CChartXYSerie(chart) {}

    // Pen width of appended segments; refreshes the chart.
    void SetWidth(int width);

    void DrawAll(QImage& surface) override;
    void DrawLastPoints(QImage& surface, const Rect& plot) override;

private:
    int m_lineWidth = 1;
};
