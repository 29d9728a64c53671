/*
 * Keeps an XY series' points together with the ascending list of line starts and holds both
 * consistent across appends, replacement and removal from the front. Every change refreshes the
 * axes' automatic ranges; appends then draw only the new segments, while replacing and removing
 * redraw the whole chart.
 */
#include "controls/ChartXYSerie.h"

#include "controls/ChartAxis.h"
#include "controls/ChartCtrl.h"

#include <algorithm>
#include <utility>

void CChartXYSerie::AddPoint(const SChartXYPoint& point, bool beginsLine)
{
    // Index 0 is never stored, since the first point always begins a line; Count() before Append
    // is the new point's index.
    if (beginsLine && m_points.Count() > 0) {
        m_lineStarts.push_back(m_points.Count());
    }
    m_points.Append(point);
    AfterAppend();
}

void CChartXYSerie::AddPoints(const double* x, const double* y, uint32_t count, std::span<const uint32_t> lineStarts)
{
    const uint32_t base = m_points.Count();
    for (uint32_t start : lineStarts) {
        // Batch indexes are shifted by the points already held; those past the batch, or index 0
        // of an empty series, are dropped. Starts are appended in the caller's order, so only
        // ascending input keeps the list sorted.
        if (start < count && base + start > 0) {
            m_lineStarts.push_back(base + start);
        }
    }
    m_points.AppendBatch(x, y, count);
    AfterAppend();
}

void CChartXYSerie::SetPoints(ChartPointStore points, std::span<const uint32_t> lineStarts)
{
    m_points = std::move(points);
    m_lineStarts.clear();
    for (uint32_t start : lineStarts) {
        if (start > 0 && start < m_points.Count()) {
            m_lineStarts.push_back(start);
        }
    }
    m_lastDrawn = 0;
    m_chart->EnableRefresh(false);
    RefreshAxisRanges();
    m_chart->Refresh();
    m_chart->EnableRefresh(true);
}

bool CChartXYSerie::BeginsLine(uint32_t index) const
{
    return std::binary_search(m_lineStarts.begin(), m_lineStarts.end(), index);
}

void CChartXYSerie::SetBeginsLine(uint32_t index, bool begins)
{
    const auto at = std::lower_bound(m_lineStarts.begin(), m_lineStarts.end(), index);
    const bool begun = at != m_lineStarts.end() && *at == index;
    // Index 0, indexes past the points and requests that match the present state are ignored, so
    // the chart is refreshed only on a real change.
    if (index == 0 || index >= m_points.Count() || begun == begins) {
        return;
    }
    if (begins) {
        m_lineStarts.insert(at, index);
    } else {
        m_lineStarts.erase(at);
    }
    m_chart->Refresh();
}

void CChartXYSerie::RefreshAxisRanges()
{
    if (m_horizontalAxis) {
        m_horizontalAxis->RefreshAutoRange();
    }
    if (m_verticalAxis) {
        m_verticalAxis->RefreshAutoRange();
    }
}

void CChartXYSerie::AfterAppend()
{
    // A changed range ends in a full redraw (or leaves one pending while the caller holds
    // refresh back); otherwise only the new segments are drawn.
    m_chart->EnableRefresh(false);
    RefreshAxisRanges();
    m_chart->EnableRefresh(true);
    if (m_chart->IsRefreshEnabled()) {
        m_chart->DrawLastPoints(*this);
    }
}

void CChartXYSerie::RemoveFirstPoints(uint32_t count)
{
    const uint32_t removed = m_points.RemoveFirst(count);
    m_lastDrawn = m_lastDrawn > removed ? m_lastDrawn - removed : 0;
    // Starts up to and including `removed` are dropped, because after the shift they would fall at
    // 0 or below. Example: with starts {3, 7}, removing 3 points leaves {4}.
    const auto kept = std::upper_bound(m_lineStarts.begin(), m_lineStarts.end(), removed);
    m_lineStarts.erase(m_lineStarts.begin(), kept);
    for (uint32_t& start : m_lineStarts) {
        start -= removed;
    }
    m_chart->EnableRefresh(false);
    RefreshAxisRanges();
    m_chart->Refresh();
    m_chart->EnableRefresh(true);
}

bool CChartXYSerie::GetSerieXMinMax(double& min, double& max) const
{
    if (!IsVisible() || m_points.Count() == 0) {
        return false;
    }
    min = m_points.Extremes().xMin;
    max = m_points.Extremes().xMax;
    return true;
}

bool CChartXYSerie::GetSerieYMinMax(double& min, double& max) const
{
    if (!IsVisible() || m_points.Count() == 0) {
        return false;
    }
    min = m_points.Extremes().yMin;
    max = m_points.Extremes().yMax;
    return true;
}
