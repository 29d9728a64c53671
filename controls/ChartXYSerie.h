#pragma once
#include "controls/ChartPointStore.h"
#include "controls/ChartSerie.h"

#include <span>
#include <vector>

// A series of XY points kept in the order they are added, on one or more lines: the owner says
// which points begin a new line.
class CChartXYSerie : public CChartSerie {
public:
    // Appends one point, on a new line when `beginsLine`; the axes' automatic ranges follow,
    // and the new segment is drawn straight into the chart's picture (unless refresh is held
    // back: the full redraw to come draws it).
    void AddPoint(const SChartXYPoint& point, bool beginsLine = false);
    // Appends count points (x[i], y[i]) with one growth of the store and one redraw; the
    // points of `lineStarts` (ascending indexes into x and y) begin new lines.
    void AddPoints(const double* x, const double* y, uint32_t count, std::span<const uint32_t> lineStarts = {});
    // Replaces every point with `points`, which can be built on another thread beforehand,
    // the points of `lineStarts` (ascending indexes) beginning new lines; redraws the chart.
    void SetPoints(ChartPointStore points, std::span<const uint32_t> lineStarts = {});
    // Drops the first count points (at most those there are) and redraws the chart.
    void RemoveFirstPoints(uint32_t count);

    const ChartPointStore& Points() const { return m_points; }
    // Whether the point at `index` (> 0) begins a new line.
    bool BeginsLine(uint32_t index) const;
    // Says again whether the point at `index` (> 0) begins a new line; refreshes the chart
    // when that changes.
    void SetBeginsLine(uint32_t index, bool begins);

    uint32_t GetPointsCount() const override { return m_points.Count(); }
    bool GetSerieXMinMax(double& min, double& max) const override;
    bool GetSerieYMinMax(double& min, double& max) const override;

protected:
    explicit CChartXYSerie(CChartCtrl* chart) : CChartSerie(chart) {}
    void AfterAppend();
    void RefreshAxisRanges();

    ChartPointStore m_points;
    std::vector<uint32_t> m_lineStarts;  // ascending points, other than the first, that begin a line
    uint32_t m_lastDrawn = 0;  // index of the last point already drawn
};
