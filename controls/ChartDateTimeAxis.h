#pragma once
#include "controls/ChartAxis.h"
#include "controls/ChartDateTimeTicks.h"

// The time axis: values are OLE dates; ticks fall on whole seconds, minutes, hours, days,
// months or years counted from 2023-01-01, and read in a strftime-style format that
// follows the tick unit until the page sets its own or asks labels that say when.
class CChartDateTimeAxis : public CChartAxis {
public:
    CChartDateTimeAxis() = default;

    // Fixes the label format (the automatic format is switched off) and refreshes.
    void SetTickLabelFormat(const std::string& format);
    // From now on each label says when its tick is (WhenDateTimeLabelFormat).
    void SetTickLabelsSayWhen();
    std::string GetTickLabelFormat() const { return m_labelFormat; }

    std::string GetTickLabel(double tick) const override;

protected:
    double GetFirstTickValue() const override { return m_firstTick; }
    std::optional<double> GetNextTickValue(double current) const override;
    void RefreshTickIncrement() override;
    void RefreshFirstTick() override;
    bool CoarsenTicks() override;

private:
    enum class LabelFormat { TickUnit, SayWhen, Fixed };

    // The first tick inside the extent.
    double FirstShownTick() const;

    std::string m_labelFormat;
    LabelFormat m_formatMode = LabelFormat::TickUnit;
    DateTimeTickStep m_step;
    double m_firstTick = 0.0;
};
