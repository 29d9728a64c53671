#pragma once
#include <optional>
#include <string>
#include <vector>

// What a read of the main unit's table found that the user is to be told: a count the bus
// cannot serve, how the table differs from the project (one line per device), and the
// devices it lists again after an earlier read did not (by device number).
struct TableReport {
    bool read = false;        // the table was read whole
    bool readFailed = false;  // a connect could not read it, retry included
    std::optional<int> refusedCount;
    std::vector<std::string> differences;
    std::vector<int> relisted;

    bool IsRefused() const { return refusedCount.has_value(); }
};
