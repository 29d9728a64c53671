#pragma once
#include "controls/ChartAxis.h"
#include "controls/ChartStandardTicks.h"

// The numeric value axis: ticks at whole multiples of 1, 2 or 5 times a power of ten,
// labelled with as many decimals as the step needs.
class CChartStandardAxis : public CChartAxis {
public:
    CChartStandardAxis() = default;

    std::string GetTickLabel(double tick) const override;

protected:
    double GetFirstTickValue() const override { return m_firstTick; }
    std::optional<double> GetNextTickValue(double current) const override;
    void RefreshTickIncrement() override;
    void RefreshFirstTick() override;

private:
    double m_firstTick = 0.0;
    StandardTickStep m_step;
};
