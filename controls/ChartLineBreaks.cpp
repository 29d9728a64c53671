/*
 * Decides where a curve's line breaks by comparing each spacing between consecutive X values with
 * the spacings around it: FindLineStarts scans every spacing and asks BeginsLine about each one
 * that is long enough to be a gap.
 */
#include "controls/ChartLineBreaks.h"

#include <algorithm>
#include <optional>

namespace {

// A period the two spacings on one side establish, when they agree.
std::optional<double> PeriodInForce(std::optional<double> near, std::optional<double> far)
{
    if (!near || !far) {
        return std::nullopt;
    }
    const double low = std::min(*near, *far);
    const double high = std::max(*near, *far);
    // Spacings too unlike each other, such as 1 s and 60 s, set no period.
    if (high > kGapSpacings * low) {
        return std::nullopt;
    }
    // The larger spacing is the period, so a gap fits it while it is at most kGapSpacings times
    // that.
    return high;
}

}  // namespace

bool BeginsLine(const SChartXYPoint* points, size_t count, size_t index)
{
    const auto spacing = [&](size_t i) -> std::optional<double> {
        if (i < 1 || i >= count) {
            return std::nullopt;
        }
        return points[i].X - points[i - 1].X;
    };
    // index must lie in 1 .. count - 1, so that the spacing ending at it exists.
    const double gap = *spacing(index);
    // Written as a negation, so a NaN spacing is never a gap.
    if (!(gap >= kMinGapDays)) {
        return false;
    }
    const std::optional<double> before = index >= 1 ? spacing(index - 1) : std::nullopt;
    const std::optional<double> after = spacing(index + 1);
    // A period on either side that the gap fits keeps the line joined: with 60 s spacings on one
    // side, a 240 s gap is within 5 × 60 and stays joined.
    for (std::optional<double> period :
         {PeriodInForce(before, index >= 2 ? spacing(index - 2) : std::nullopt), PeriodInForce(after, spacing(index + 2))}) {
        if (period && gap <= kGapSpacings * *period) {
            return false;
        }
    }
    // With only two points there is no neighbouring spacing, so the line never breaks.
    if (!before && !after) {
        return false;
    }
    // With 1 s spacings on both sides, a 10 s gap exceeds 5 × 1 and begins a new line.
    const double neighbour = before && after ? std::min(*before, *after) : before ? *before : *after;
    return gap > kGapSpacings * neighbour;
}

std::vector<uint32_t> FindLineStarts(const SChartXYPoint* points, size_t count)
{
    std::vector<uint32_t> starts;
    for (size_t i = 1; i < count; ++i) {
        // Most spacings are too short to be a gap; only the others look at their neighbours.
        if (points[i].X - points[i - 1].X >= kMinGapDays && BeginsLine(points, count, i)) {
            starts.push_back(static_cast<uint32_t>(i));
        }
    }
    return starts;
}
