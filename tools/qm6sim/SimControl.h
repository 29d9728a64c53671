#pragma once
#include "SimFaults.h"
#include "SimMainUnit.h"

#include <cstdint>
#include <string>
#include <vector>

// What the simulator has served, for the "stats" command.
struct SimStats {
    uint64_t requests = 0;
    uint64_t bulkRequests = 0;  // of them, bulk reads of every device (function 0x67)
    uint64_t replies = 0;
    uint64_t lineBytes = 0;  // of every request served and every reply sent
    std::vector<uint8_t> lastRequest;
};

// Runs one control command (see SimUsage) and returns its answer line; sets `quit` for
// "quit".
std::string RunSimControl(const std::string& line, SimMainUnit& unit, SimFaultQueue& faults, const SimStats& stats,
                          bool& quit);
