/*
 * Computes numeric tick steps, first and next ticks and labels. The step divides the range into
 * intervals set by the pixel extent and raises the result to 1, 2 or 5 times a power of ten; ticks
 * are then whole multiples of that step, with a small tolerance at both ends.
 */
#include "controls/ChartStandardTicks.h"

#include <cmath>
#include <cstdio>

namespace {

// Ticks within this share of a step of the range's ends still count, so rounding in
// multiples like 3 x 0.1 neither loses the last tick nor the first.
double Tolerance(double step)
{
    return std::fabs(step) * 1e-9;
}

}  // namespace

StandardTickStep ComputeStandardTickStep(double min, double max, int length, bool horizontal,
                                         StandardTickStep previous)
{
    if (min == max) {
        return {0.0, previous.decimals};
    }
    // Example: a 300-pixel horizontal axis gives 10 intervals; a range 0..7 gives increment 0.7, z
    // = -1 and magnitude 0.1, and 0.7 exceeds 5 x 0.1, so the step is 1 with 0 decimals.
    const int intervals = (length < 0 ? -length : length) / (horizontal ? 30 : 20);
    if (intervals == 0) {
        return previous;
    }
    const double increment = (max - min) / intervals;
    if (!(increment > 0.0) || !std::isfinite(increment)) {
        return previous;
    }
    const double z = std::floor(std::log10(increment));
    const double magnitude = std::pow(10.0, z);
    const int decimals = z < 0 ? static_cast<int>(-z) : 0;
    if (increment <= magnitude) {
        return {magnitude, decimals};
    }
    if (increment <= 2 * magnitude) {
        return {2 * magnitude, decimals};
    }
    if (increment <= 5 * magnitude) {
        return {5 * magnitude, decimals};
    }
    return {10 * magnitude, decimals > 0 ? decimals - 1 : 0};
}

double StandardFirstTick(double min, double step)
{
    // For a positive min, trunc can land one step below min; the loops below move the index until
    // it is the smallest multiple not below min less the tolerance.
    double index = step == 0.0 ? 0.0 : std::trunc(min / step);
    if (step == 0.0 || min == 0.0 || !std::isfinite(index)) {
        return min + 0.0;  // + 0.0 turns -0.0 into 0.0
    }
    // The quotient is off by at most one step either way.
    const double lowest = min - Tolerance(step);
    for (int i = 0; i < 2 && index * step < lowest; ++i) {
        index += 1.0;
    }
    for (int i = 0; i < 2 && (index - 1.0) * step >= lowest; ++i) {
        index -= 1.0;
    }
    return index * step + 0.0;
}

std::optional<double> StandardNextTick(double current, double step, double max)
{
    if (step == 0.0) {
        return std::nullopt;
    }
    // Rounding current / step to the nearest index before adding one makes the next tick a fresh
    // multiple, so drift in current does not carry over.
    const double next = (std::round(current / step) + 1.0) * step + 0.0;
    if (!(next > current) || next > max + Tolerance(step)) {
        return std::nullopt;
    }
    return next;
}

std::string StandardTickLabel(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}
