#pragma once
#include "controls/ChartPointStore.h"
#include "controls/ChartSerie.h"

// A series of XY points kept in the order they are added.
class CChartXYSerie : public CChartSerie {
public:
    // Appends one point; the axes' automatic ranges follow, and the new segment is drawn
    // straight into the chart's picture (unless refresh is held back: the full redraw to
    // come draws it).
    void AddPoint(const SChartXYPoint& point);
    // Appends count points (x[i], y[i]) with one growth of the store and one redraw.
    void AddPoints(const double* x, const double* y, uint32_t count);
    // Drops the first count points (at most those there are) and redraws the chart.
    void RemoveFirstPoints(uint32_t count);

    uint32_t GetPointsCount() const override { return m_points.Count(); }
    bool GetSerieXMinMax(double& min, double& max) const override;
    bool GetSerieYMinMax(double& min, double& max) const override;

protected:
    explicit CChartXYSerie(CChartCtrl* chart) : CChartSerie(chart) {}
    void AfterAppend();
    void RefreshAxisRanges();

    ChartPointStore m_points;
    uint32_t m_lastDrawn = 0;  // index of the last point already drawn
};
