/*
 * Binds the standard axis to the free tick functions: the step comes from the axis scale and the
 * previous step, the first tick from the scale's minimum, and each label uses the step's decimals.
 */
#include "controls/ChartStandardAxis.h"

std::string CChartStandardAxis::GetTickLabel(double tick) const
{
    return StandardTickLabel(tick, m_step.decimals);
}

std::optional<double> CChartStandardAxis::GetNextTickValue(double current) const
{
    return StandardNextTick(current, m_step.step, m_scale.max);
}

void CChartStandardAxis::RefreshTickIncrement()
{
    m_step = ComputeStandardTickStep(m_scale.min, m_scale.max, m_scale.Length(), m_scale.horizontal, m_step);
}

void CChartStandardAxis::RefreshFirstTick()
{
    m_firstTick = StandardFirstTick(m_scale.min, m_step.step);
}
