#pragma once
#include "model/ParamValue.h"

#include <array>
#include <cstdint>
#include <string>

constexpr int kParamKindWord = 1;
constexpr int kParamKindBit = 2;

constexpr int kParamReadOnly = 0;
constexpr int kParamUserWritable = 1;

// One instrument parameter: a 16-bit holding register with its names, limits, permission and
// the last values read from or written to the instrument.
struct ParamItem {
    bool used = false;
    int kind = 0;  // kParamKindWord, kParamKindBit, 0 when not set
    std::string nameCh;
    std::string nameEn;
    uint16_t addr = 0;  // absolute register address on the bus
    ParamValue lastValue;  // the value before the last edit
    ParamValue value;
    int16_t defaultValue = 0;
    int16_t minValue = 0;
    int16_t maxValue = 0;
    std::array<int32_t, 4> m_reserved{};
    int permission = 0;  // kParamReadOnly, kParamUserWritable; any other (2: engineering) asks first
    std::string note;

    ParamItem() = default;
    ParamItem(const ParamItem& other) { *this = other; }
    ParamItem& operator=(const ParamItem& other);

    void Clear();
};
