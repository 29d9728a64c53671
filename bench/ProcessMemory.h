#pragma once
#include <fstream>
#include <string>

// A size from /proc/self/status in MB: "VmRSS:" the resident size, "VmHWM:" its peak.
inline double StatusMb(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stod(line.substr(key.size())) / 1024;  // kB
        }
    }
    return 0;
}

inline double RssMb()
{
    return StatusMb("VmRSS:");
}
