#pragma once
#include <optional>
#include <string>

// Ticks of a numeric axis: whole multiples of 1, 2 or 5 times a power of ten.
struct StandardTickStep {
    double step = 1.0;
    int decimals = 0;  // digits after the point in the labels
    bool operator==(const StandardTickStep&) const = default;
};

// The step for min..max over an extent of `length` pixels: one tick per 30 pixels on a
// horizontal axis, per 20 on a vertical one. An empty range gives step 0; an extent too
// short for one interval keeps `previous`.
StandardTickStep ComputeStandardTickStep(double min, double max, int length, bool horizontal,
                                         StandardTickStep previous);

// The smallest multiple of step that is not below min; min itself when step or min is 0.
double StandardFirstTick(double min, double step);

// The tick after `current`, or nothing past max (or with step 0). Ticks are computed as
// whole multiples of the step, so no error accumulates and no "-0" appears.
std::optional<double> StandardNextTick(double current, double step, double max);

// The label: fixed-point with the given decimals ("25", "2.5", "0.05").
std::string StandardTickLabel(double value, int decimals);
