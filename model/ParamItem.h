#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>

constexpr int kParamKindWord = 1;
constexpr int kParamKindBit = 2;

// One instrument parameter: a 16-bit holding register with its names, limits and the last
// values read from or written to the instrument. `value` and `lastValue` are written by the
// serial worker and the UI thread and read by both, so they are atomic.
struct ParamItem {
    bool used = false;
    int kind = 0;  // kParamKindWord, kParamKindBit, 0 when not set
    std::string nameCh;
    std::string nameEn;
    uint16_t addr = 0;  // absolute register address on the bus
    std::atomic<int16_t> lastValue{0};
    std::atomic<int16_t> value{0};
    int16_t defaultValue = 0;
    int16_t minValue = 0;
    int16_t maxValue = 0;
    std::array<int32_t, 4> m_reserved{};
    int permission = 0;
    std::string note;

    ParamItem() = default;
    ParamItem(const ParamItem& other) { *this = other; }
    ParamItem& operator=(const ParamItem& other);

    void Clear();
};
