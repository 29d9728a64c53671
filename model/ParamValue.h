#pragma once
#include <atomic>
#include <cstdint>

// A parameter's 16-bit value and whether the instrument is known to hold it: read from it or
// written to it since the device was scanned or the project opened. A value only held (taken
// from the project file) is kept for saving but is not what the instrument holds. The serial
// worker and the UI thread write and read it, so the number and its state change together.
class ParamValue {
public:
    ParamValue() = default;
    ParamValue(const ParamValue& other) : m_state(other.m_state.load()) {}
    ParamValue& operator=(const ParamValue& other)
    {
        m_state = other.m_state.load();
        return *this;
    }

    // A value read from or written to the instrument.
    ParamValue& operator=(int16_t value)
    {
        m_state = Known(value);
        return *this;
    }
    // A value held without the instrument having given it.
    void Hold(int16_t value) { m_state = Held(value); }

    int16_t load() const { return Number(m_state.load()); }
    operator int16_t() const { return load(); }
    bool IsKnown() const { return (m_state.load() & kKnownBit) != 0; }

    // Puts `replacement` in place when this still is the known value `expected`; true when it did.
    bool ReplaceKnown(int16_t expected, const ParamValue& replacement)
    {
        uint32_t state = Known(expected);
        return m_state.compare_exchange_strong(state, replacement.m_state.load());
    }

private:
    static constexpr uint32_t kKnownBit = 0x10000;
    static uint32_t Held(int16_t value) { return static_cast<uint16_t>(value); }
    static uint32_t Known(int16_t value) { return Held(value) | kKnownBit; }
    static int16_t Number(uint32_t state) { return static_cast<int16_t>(static_cast<uint16_t>(state & 0xFFFF)); }

    std::atomic<uint32_t> m_state{0};
};
