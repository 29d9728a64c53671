#pragma once
#include "bench/dialogs/DialogSteps.h"

#include <string>
#include <vector>

// The worst of each named step over a bench's iterations: its longest stall, and its longest
// piece of the window's own CPU with the page faults taken in that piece.
class WorstSteps {
public:
    explicit WorstSteps(std::vector<const char*> names);

    // One iteration's steps, one per name in order; returns their time in all, in seconds.
    double Add(const std::vector<UiStep>& steps);
    // A table of the steps' worst under a heading that ends with `conditions`.
    void Print(const std::string& conditions) const;
    double LongestStallMs() const;
    double LongestCpuMs() const;

private:
    std::vector<const char*> m_names;
    std::vector<UiStep> m_worst;
};
