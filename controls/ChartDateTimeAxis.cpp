/*
 * Implements the time axis by handing its tick work to the date-time tick functions.
 * RefreshTickIncrement picks the step from the scale's range and pixel length. RefreshFirstTick
 * and GetNextTickValue read the step that RefreshTickIncrement or CoarsenTicks last set. In the
 * tick-unit mode, RefreshFirstTick also resets the label format to follow that step's unit. A
 * fixed format set by the page stays until SetTickLabelsSayWhen replaces the mode.
 */
#include "controls/ChartDateTimeAxis.h"

#include <algorithm>

void CChartDateTimeAxis::SetTickLabelFormat(const std::string& format)
{
    m_formatMode = LabelFormat::Fixed;
    m_labelFormat = format;
    RefreshChart();
}

void CChartDateTimeAxis::SetTickLabelsSayWhen()
{
    m_formatMode = LabelFormat::SayWhen;
    RefreshChart();
}

std::string CChartDateTimeAxis::GetTickLabel(double tick) const
{
    if (m_formatMode == LabelFormat::SayWhen) {
        // Only the first tick inside the extent is passed as first shown, so under sub-day steps
        // it alone carries its date.
        return FormatOleDate(tick, WhenDateTimeLabelFormat(tick, m_step, tick == FirstShownTick()));
    }
    return FormatOleDate(tick, m_labelFormat);
}

std::optional<double> CChartDateTimeAxis::GetNextTickValue(double current) const
{
    return DateTimeNextTick(current, m_step, m_scale.max);
}

double CChartDateTimeAxis::FirstShownTick() const
{
    // m_firstTick lies at or before min, so its pixel can fall outside the extent; then the next
    // tick stands in, or m_firstTick itself when there is none.
    const int pixel = ValueToScreen(m_firstTick);
    if (pixel >= std::min(m_scale.startPos, m_scale.endPos) && pixel <= std::max(m_scale.startPos, m_scale.endPos)) {
        return m_firstTick;
    }
    return GetNextTickValue(m_firstTick).value_or(m_firstTick);
}

bool CChartDateTimeAxis::CoarsenTicks()
{
    const DateTimeTickStep coarser = CoarserDateTimeTickStep(m_step);
    // False when coarsening leaves the step as it was, as at 1,000,000 years, so a caller can stop
    // asking.
    const bool changed = coarser != m_step;
    m_step = coarser;
    return changed;
}

void CChartDateTimeAxis::RefreshTickIncrement()
{
    m_step = ComputeDateTimeTickStep(m_scale.min, m_scale.max, m_scale.Length(), m_scale.horizontal, m_step);
}

void CChartDateTimeAxis::RefreshFirstTick()
{
    m_firstTick = DateTimeFirstTick(m_scale.min, m_step, DateTimeTickReference());
    switch (m_formatMode) {
    // Only the automatic mode rewrites the format, so a fixed format survives every rescale.
    case LabelFormat::TickUnit: m_labelFormat = AutoDateTimeLabelFormat(m_step.unit); break;
    case LabelFormat::SayWhen:
    case LabelFormat::Fixed: break;
    }
}
