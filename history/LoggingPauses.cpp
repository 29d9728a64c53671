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

}  // namespace

bool PausedBefore(std::span<const double> times, size_t index)
{
    const auto spacing = [&](ptrdiff_t i) -> std::optional<double> {
        if (i < 1 || i >= static_cast<ptrdiff_t>(times.size())) {
            return std::nullopt;
        }
        return times[static_cast<size_t>(i)] - times[static_cast<size_t>(i) - 1];
    };
    const ptrdiff_t at = static_cast<ptrdiff_t>(index);
    const double gap = *spacing(at);
    if (!(gap >= kMinPauseSeconds)) {
        return false;
    }
    const std::optional<double> before = spacing(at - 1);
    const std::optional<double> after = spacing(at + 1);
    for (std::optional<double> period : {PeriodInForce(before, spacing(at - 2)), PeriodInForce(after, spacing(at + 2))}) {
        if (period && gap <= kPauseSpacings * *period) {
            return false;
        }
    }
    if (!before && !after) {
        return true;
    }
    const double neighbour = before && after ? std::min(*before, *after) : before ? *before : *after;
    return gap > kPauseSpacings * neighbour;
}
