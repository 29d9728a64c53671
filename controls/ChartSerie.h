#pragma once
#include "controls/ChartSeriesPicture.h"
#include "platform/ColorRef.h"
#include "platform/Rect.h"

#include <cstdint>
#include <optional>
#include <string>

class CChartAxis;
class CChartCtrl;
class QImage;

// One curve of a chart, mapped by the chart's bottom (X) and left (Y) axes. The chart
// owns its series; a series leaves its axes' lists when it is destroyed.
class CChartSerie {
public:
    virtual ~CChartSerie();
    CChartSerie(const CChartSerie&) = delete;
    CChartSerie& operator=(const CChartSerie&) = delete;

    // Unique across all charts of the process, in order of creation.
    unsigned GetId() const { return m_id; }

    // Each setter refreshes the chart.
    void SetColor(COLORREF color);
    COLORREF GetColor() const { return m_color; }
    void SetName(const std::string& name);
    const std::string& GetName() const { return m_name; }
    // A hidden series is neither drawn nor counted in automatic axis ranges.
    void SetVisible(bool visible);
    bool IsVisible() const { return m_visible; }

    virtual uint32_t GetPointsCount() const = 0;
    // Extremes of the points; false for a hidden or empty series.
    virtual bool GetSerieXMinMax(double& min, double& max) const = 0;
    virtual bool GetSerieYMinMax(double& min, double& max) const = 0;

    // What a full redraw draws, on the axes' present layout; its points count as drawn.
    // Nothing for a hidden or empty series or one without axes.
    virtual std::optional<ChartSeriesPicture> TakePicture() = 0;
    // Only the segments added since the last drawing, clipped to the plotting rectangle.
    virtual void DrawLastPoints(QImage& surface, const Rect& plot) = 0;
    // The segments after the first `drawn` points, onto a picture that holds those.
    virtual void DrawPointsAfter(uint32_t drawn, QImage& surface, const Rect& plot) = 0;

protected:
    explicit CChartSerie(CChartCtrl* chart);

    CChartCtrl* m_chart;
    CChartAxis* m_verticalAxis = nullptr;
    CChartAxis* m_horizontalAxis = nullptr;
    COLORREF m_color = 0x000000;

private:
    friend class CChartCtrl;

    std::string m_name;
    bool m_visible = true;
    unsigned m_id;
};
