#pragma once
#include "controls/ChartXYSerie.h"

// A series drawn as lines through its points in the order they were added, each line from a
// point that begins one to the next. A full redraw joins the points with one-pixel lines and
// draws a line that lies in a single column as a mark in that column; appended points are
// joined with the series' pen width until the next full redraw.
class CChartLineSerie : public CChartXYSerie {
public:
    explicit CChartLineSerie(CChartCtrl* chart) : CChartXYSerie(chart) {}

    // Pen width of appended segments; refreshes the chart.
    void SetWidth(int width);

    std::optional<ChartSeriesPicture> TakePicture() override;
    void DrawLastPoints(QImage& surface, const Rect& plot) override;
    void DrawPointsAfter(uint32_t drawn, QImage& surface, const Rect& plot) override;

private:
    int m_lineWidth = 1;
};
