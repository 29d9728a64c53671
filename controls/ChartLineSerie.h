#pragma once
#include "controls/ChartXYSerie.h"

// A series drawn as a line through its points in the order they were added, broken at every
// gap in their times (ChartLineBreaks.h). A full redraw joins the points with one-pixel lines
// and draws a line of a single point or column as a mark of the series' width; appended points
// are joined with the series' pen width until the next full redraw.
class CChartLineSerie : public CChartXYSerie {
public:
    explicit CChartLineSerie(CChartCtrl* chart) : CChartXYSerie(chart) {}

    // Pen width of appended segments and of lone marks; refreshes the chart.
    void SetWidth(int width);

    void DrawAll(ChartPlotCanvas& canvas) override;
    void DrawLastPoints(QImage& surface, const Rect& plot) override;

private:
    int m_lineWidth = 1;
};
