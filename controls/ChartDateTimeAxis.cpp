#include "controls/ChartDateTimeAxis.h"

void CChartDateTimeAxis::SetTickLabelFormat(const std::string& format)
{
    m_formatMode = LabelFormat::Fixed;
    m_labelFormat = format;
    RefreshChart();
}

void CChartDateTimeAxis::SetTickLabelFormatFromSpan()
{
    m_formatMode = LabelFormat::VisibleSpan;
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
    switch (m_formatMode) {
    case LabelFormat::TickUnit: m_labelFormat = AutoDateTimeLabelFormat(m_step.unit); break;
    case LabelFormat::VisibleSpan: m_labelFormat = SpanDateTimeLabelFormat(m_scale.max - m_scale.min); break;
    case LabelFormat::Fixed: break;
    }
}
