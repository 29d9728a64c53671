#include "controls/ChartDateTimeAxis.h"

void CChartDateTimeAxis::SetTickLabelFormat(const std::string& format)
{
    m_autoFormat = false;
    m_labelFormat = format;
    RefreshChart();
}

std::string CChartDateTimeAxis::GetTickLabel(double tick) const
{
    return FormatOleDate(tick, m_labelFormat);
}

std::optional<double> CChartDateTimeAxis::GetNextTickValue(double current) const
{
    return DateTimeNextTick(current, m_step, m_scale.max);
}

void CChartDateTimeAxis::RefreshTickIncrement()
{
    m_step = ComputeDateTimeTickStep(m_scale.min, m_scale.max, m_scale.Length(), m_scale.horizontal, m_step);
}

void CChartDateTimeAxis::RefreshFirstTick()
{
    m_firstTick = DateTimeFirstTick(m_scale.min, m_step, DateTimeTickReference());
    if (m_autoFormat) {
        m_labelFormat = AutoDateTimeLabelFormat(m_step.unit);
    }
}
