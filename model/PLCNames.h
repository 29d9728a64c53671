#pragma once
#include <array>
#include <string_view>

// Name tables of the driver catalog: a value in the file becomes the index of the equal entry.
extern const std::array<std::string_view, 4> g_DataFormatNames;  // by DataFormatIndex (TextHelpers.h)
extern const std::array<std::string_view, 3> g_PortTypeNames;
extern const std::array<std::string_view, 3> g_ParityNames;
extern const std::array<std::string_view, 2> g_StopBitsNames;
extern const std::array<std::string_view, 2> g_DataBitsNames;
extern const std::array<std::string_view, 4> g_AccessModeNames;

// Index of `value` in `names`, or -1.
template <size_t N>
int FindNameIndex(const std::array<std::string_view, N>& names, std::string_view value)
{
    for (size_t i = 0; i < N; ++i) {
        if (names[i] == value) {
            return static_cast<int>(i);
        }
    }
    return -1;
}
