#pragma once
#include <array>
#include <string_view>

inline constexpr int kEditionCount = 4;

// The editions in row order. The names are already sorted, so row i is also item i of
// the sorted list.
inline constexpr std::array<std::string_view, kEditionCount> g_strEditionNames = {
    "QM-2(Client)", "QM-2(Factory)", "QM-3", "QM-6"};

// The program of each row; on Linux the program's file name is the program name itself.
inline constexpr std::array<std::string_view, kEditionCount> g_strProgramNames = {
    "TervanaQM2(Client)", "TervanaQM2(Factory)", "TervanaQM3", "TervanaQM6"};
