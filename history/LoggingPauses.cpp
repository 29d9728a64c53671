#include "history/LoggingPauses.h"

#include <algorithm>
#include <optional>

namespace {

// The period two spacings on one side establish, when they agree.
std::optional<double> PeriodInForce(std::optional<double> near, std::optional<double> far)
{
    if (!near || !far) {
        return std::nullopt;
    }
    const double low = std::min(*near, *far);
    const double high = std::max(*near, *far);
    if (high > kPauseSpacings * low) {
        return std::nullopt;
    }
    return high;
}

class Spacings
{
public:
    explicit Spacings(std::span<const double> times) : m_times(times) {}

    // The spacing that ends at times[i]; none outside the times.
    std::optional<double> At(ptrdiff_t i) const
    {
        if (i < 1 || i >= static_cast<ptrdiff_t>(m_times.size())) {
            return std::nullopt;
        }
        return m_times[static_cast<size_t>(i)] - m_times[static_cast<size_t>(i) - 1];
    }

private:
    std::span<const double> m_times;
};

// What the spacings on one side of a spacing say about it (step -1 looks back, +1 ahead).
struct SideView {
    bool excused = false;           // a period in force there allows it
    std::optional<double> measure;  // the spacing next to it, when that is no pause itself
};

bool PausedSeenFrom(const Spacings& spacings, ptrdiff_t at, ptrdiff_t step);

SideView ViewFrom(const Spacings& spacings, ptrdiff_t at, ptrdiff_t step)
{
    const double gap = *spacings.At(at);
    const std::optional<double> near = spacings.At(at + step);
    const std::optional<double> far = spacings.At(at + 2 * step);
    const std::optional<double> period = PeriodInForce(near, far);
    if (period && gap <= kPauseSpacings * *period) {
        return {.excused = true};
    }
    // A spacing at the edge of the times, with nothing beyond it to tell whether it is a pause,
    // measures none that it would excuse as a period more than kPauseSpacings times shorter.
    const bool unjudgedPause = near && !far && *near > kPauseSpacings * gap;
    if (near && !unjudgedPause && !PausedSeenFrom(spacings, at + step, step)) {
        return {.measure = near};
    }
    return {};
}

// Whether a spacing is a pause judged only from the spacings on one side of it; with nothing
// to measure it against there, it is none.
bool PausedSeenFrom(const Spacings& spacings, ptrdiff_t at, ptrdiff_t step)
{
    const double gap = *spacings.At(at);
    if (!(gap >= kMinPauseSeconds)) {
        return false;
    }
    const SideView side = ViewFrom(spacings, at, step);
    return !side.excused && side.measure && gap > kPauseSpacings * *side.measure;
}

}  // namespace

bool PausedBefore(std::span<const double> times, size_t index)
{
    const Spacings spacings(times);
    const ptrdiff_t at = static_cast<ptrdiff_t>(index);
    const double gap = *spacings.At(at);
    if (!(gap >= kMinPauseSeconds)) {
        return false;
    }
    const SideView before = ViewFrom(spacings, at, -1);
    const SideView after = ViewFrom(spacings, at, +1);
    if (before.excused || after.excused) {
        return false;
    }
    if (!before.measure && !after.measure) {
        return true;
    }
    const double neighbour = before.measure && after.measure ? std::min(*before.measure, *after.measure)
                             : before.measure                  ? *before.measure
                                                               : *after.measure;
    return gap > kPauseSpacings * neighbour;
}
