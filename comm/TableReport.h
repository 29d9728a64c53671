#pragma once
#include <optional>
#include <string>
#include <vector>

// What a read of the main unit's table found that the user is to be told: a count the bus
// cannot serve, and how the table differs from the project (one line per device).
struct TableReport {
    std::optional<int> refusedCount;
    std::vector<std::string> differences;

    bool IsRefused() const { return refusedCount.has_value(); }
};
