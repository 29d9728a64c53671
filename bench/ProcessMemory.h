#pragma once
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

// A figure from /proc/self/status: "VmRSS:" the resident size and "VmHWM:" its peak in kB,
// "Threads:" the number of threads.
inline double StatusValue(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::stod(line.substr(key.size()));
        }
    }
    return 0;
}

inline double StatusMb(const std::string& key)
{
    return StatusValue(key) / 1024;
}

inline double RssMb()
{
    return StatusMb("VmRSS:");
}

// What each of malloc's arenas holds from the system and what of it is in use, in MB, the main
// arena first: malloc_info's <system type="current"> of each <heap>, less its free blocks
// (<total type="fast"> and <total type="rest">, the latter with the arena's top).
struct ArenaMb {
    double system = 0;
    double inUse = 0;
};

inline std::vector<ArenaMb> ArenasMb()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    malloc_info(0, stream);
    std::fclose(stream);
    const std::string xml(text, size);
    std::free(text);
    // The size="..." of the first `tag` between `from` and `to`, in MB.
    const auto figure = [&xml](const std::string& tag, size_t from, size_t to) {
        const size_t at = xml.find(tag, from);
        const size_t value = at < to ? xml.find("size=\"", at) : std::string::npos;
        return value < to ? std::stod(xml.substr(value + 6)) / 1048576.0 : 0.0;
    };
    std::vector<ArenaMb> arenas;
    const std::string heap = "<heap nr=";
    for (size_t at = xml.find(heap); at != std::string::npos;) {
        const size_t next = xml.find(heap, at + 1);
        const size_t end = next == std::string::npos ? xml.size() : next;
        const double system = figure("<system type=\"current\"", at, end);
        const double free = figure("<total type=\"fast\"", at, end) + figure("<total type=\"rest\"", at, end);
        arenas.push_back({system, system - free});
        at = next;
    }
    return arenas;
}
