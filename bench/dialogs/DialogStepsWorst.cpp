/*
 * Keeps, for each named step, the worst figures seen over a bench's iterations. Add folds one
 * iteration's steps into m_worst by position and returns that iteration's seconds, Print writes
 * the table, and the two Longest methods take the maximum over all steps. Steps match names by
 * index, so callers must pass them in the names' order.
 */
#include "bench/dialogs/DialogStepsWorst.h"

#include <algorithm>
#include <cstdio>

// m_worst is sized from m_names after the move, which relies on m_names being declared first.
WorstSteps::WorstSteps(std::vector<const char*> names) : m_names(std::move(names)), m_worst(m_names.size()) {}

double WorstSteps::Add(const std::vector<UiStep>& steps)
{
    double seconds = 0;
    // Stops at the shorter list, so an iteration with fewer steps folds in only those it has.
    for (size_t i = 0; i < m_worst.size() && i < steps.size(); ++i) {
        seconds += steps[i].seconds;
        m_worst[i].longestStallMs = std::max(m_worst[i].longestStallMs, steps[i].longestStallMs);
        // The page faults follow the longest CPU piece rather than keeping their own maximum: a 40
        // ms piece with 900 faults stays over a later 30 ms piece with 2,000.
        if (steps[i].longestCpuMs > m_worst[i].longestCpuMs) {
            m_worst[i].longestCpuMs = steps[i].longestCpuMs;
            m_worst[i].longestCpuPageFaults = steps[i].longestCpuPageFaults;
        }
    }
    return seconds;
}

void WorstSteps::Print(const std::string& conditions) const
{
    std::printf("\n%-13s %10s %14s %12s   (%s)\n", "step", "stall_ms", "cpu_piece_ms", "page_faults",
                conditions.c_str());
    for (size_t i = 0; i < m_worst.size(); ++i) {
        std::printf("%-13s %10.1f %14.1f %12ld\n", m_names[i], m_worst[i].longestStallMs, m_worst[i].longestCpuMs,
                    m_worst[i].longestCpuPageFaults);
    }
}

double WorstSteps::LongestStallMs() const
{
    double longest = 0;
    for (const UiStep& step : m_worst) {
        longest = std::max(longest, step.longestStallMs);
    }
    return longest;
}

double WorstSteps::LongestCpuMs() const
{
    double longest = 0;
    for (const UiStep& step : m_worst) {
        longest = std::max(longest, step.longestCpuMs);
    }
    return longest;
}
