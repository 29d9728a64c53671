#pragma once
#include "controls/ChartAxisScale.h"
#include "controls/ChartGrid.h"
#include "controls/ChartPainting.h"
#include "platform/ColorRef.h"
#include "platform/Rect.h"

#include <optional>
#include <string>
#include <vector>

class CChartCtrl;
class CChartSerie;

// A tick's label as the axis draws it: its text in its box.
struct ChartTickLabel {
    std::string text;
    Rect box;
};
class QPainter;

// Pixels between the plotting rectangle's frame and the ends of an axis, so that a mark at
// either end of a range is drawn whole inside the frame.
constexpr int kPlotMargin = 3;

// An axis of a chart: maps values to pixels along one side of the plotting rectangle,
// draws its line, ticks, labels and grid, reserves the margin its labels need, and keeps
// its range as set or, in automatic mode, from the series bound to it. The derived kinds
// decide where ticks fall and how they read.
class CChartAxis {
public:
    virtual ~CChartAxis();
    CChartAxis(const CChartAxis&) = delete;
    CChartAxis& operator=(const CChartAxis&) = delete;

    // Sets the current and the unzoomed range and refreshes the chart. A range that is not
    // finite is refused.
    void SetMinMax(double min, double max);
    // Automatic mode: the range follows the extremes of the series bound to the axis.
    void SetAutomatic(bool automatic);
    void SetTextColor(COLORREF color);
    // The smallest span a zoom or pan may leave.
    void SetZoomLimit(double limit) { m_zoomLimit = limit; }
    // Recompute the tick step before every layout (the default).
    void SetAutoTicks(bool autoTicks) { m_autoTicks = autoTicks; }

    double GetMin() const { return m_scale.min; }
    double GetMax() const { return m_scale.max; }
    double GetUnzoomedMin() const { return m_unzoomedMin; }
    double GetUnzoomedMax() const { return m_unzoomedMax; }
    const ChartAxisScale& Scale() const { return m_scale; }

    int ValueToScreen(double value) const { return ValueToPixel(m_scale, value); }
    double ScreenToValue(int pixel) const { return PixelToValue(m_scale, pixel); }

    // Zoom and pan: the only ways the mouse changes a range. Neither refreshes the chart.
    void SetZoomMinMax(double min, double max);
    // Shifts the range so that the value under `fromPixel` moves to `toPixel`.
    void PanAxis(int fromPixel, int toPixel);
    void UndoZoom();

    // The tick values from the first while they do not pass the maximum; the single tick
    // at min for an empty range. Bounded, and ends when a value stops advancing.
    std::vector<double> TickValues() const;
    virtual std::string GetTickLabel(double tick) const = 0;
    // The labels of the ticks inside the extent, where Draw puts them, in tick order, as the
    // last RefreshTicks laid them out.
    const std::vector<ChartTickLabel>& TickLabels() const { return m_tickLabels; }

    // Series binding, automatic range, and the layout steps the chart drives.
    void RegisterSeries(CChartSerie* series);
    void UnregisterSeries(CChartSerie* series);
    void RefreshAutoRange();
    // The axis spans the plotting rectangle less kPlotMargin at either end.
    void SetExtentAndBand(const Rect& plot, const Rect& working);
    // The tick step for the range (a coarser one while labels would run into each other or
    // repeat), the first tick, the labels and the grid's positions.
    void RefreshTicks();
    void ReserveMargin(Rect& plot, const Rect& working) const;
    // The line, ticks, labels and grid as RefreshTicks laid them out.
    void Draw(QPainter& painter, const Rect& plot) const;
    const CChartGrid& Grid() const { return m_grid; }

protected:
    CChartAxis() = default;
    void RefreshChart() const;

    virtual double GetFirstTickValue() const = 0;
    virtual std::optional<double> GetNextTickValue(double current) const = 0;
    virtual void RefreshTickIncrement() = 0;
    virtual void RefreshFirstTick() = 0;
    // Moves to a coarser tick step; false when there is none.
    virtual bool CoarsenTicks() { return false; }

    ChartAxisScale m_scale;  // range and pixel extent

private:
    friend class CChartCtrl;
    void AttachTo(CChartCtrl* chart, bool horizontal);
    ChartTextSize LargestLabel() const;
    std::vector<ChartTickLabel> LayOutTickLabels() const;

    CChartCtrl* m_chart = nullptr;
    bool m_automatic = false;
    double m_unzoomedMin = 0.0;
    double m_unzoomedMax = 0.0;
    bool m_autoTicks = true;
    Rect m_axisRect;
    int m_fontSize = 80;  // tenths of a point
    std::string m_fontName = "Microsoft Sans Serif";
    COLORREF m_textColor = 0x000000;
    COLORREF m_axisColor = 0x000000;
    CChartGrid m_grid;
    std::vector<CChartSerie*> m_seriesList;
    std::vector<ChartTickLabel> m_tickLabels;
    double m_zoomLimit = 0.001;
};
