/*
 * Implements the base series: each new series takes the next value of a process-wide counter as
 * its id, its destructor unregisters it from whichever axes it holds, and every setter stores the
 * value and then asks the chart to refresh.
 */
#include "controls/ChartSerie.h"

#include "controls/ChartAxis.h"
#include "controls/ChartCtrl.h"

namespace {

unsigned g_nextSeriesId = 0;  // series live on the UI thread only

}  // namespace

CChartSerie::CChartSerie(CChartCtrl* chart) : m_chart(chart), m_id(g_nextSeriesId++) {}

CChartSerie::~CChartSerie()
{
    if (m_horizontalAxis) {
        m_horizontalAxis->UnregisterSeries(this);
    }
    if (m_verticalAxis) {
        m_verticalAxis->UnregisterSeries(this);
    }
}

void CChartSerie::SetColor(COLORREF color)
{
    m_color = color;
    m_chart->Refresh();
}

void CChartSerie::SetName(const std::string& name)
{
    m_name = name;
    m_chart->Refresh();
}

void CChartSerie::SetVisible(bool visible)
{
    m_visible = visible;
    m_chart->Refresh();
}
