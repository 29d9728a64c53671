#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

// The time that a history or alarm beat is written with, in whole seconds since 1970.
// Beats that follow one another at their period are stamped exactly one period apart, so
// a clock that wakes a little early or late never gives two beats one second or skips
// one. A beat whose own time lies more than a second from that (the wall clock was set,
// or beats were left out while monitoring was off) starts again from its own time.
class CBeatStamp {
public:
    int64_t Next(std::chrono::system_clock::time_point beatTime, uint32_t periodMs);

private:
    std::optional<int64_t> m_last;
};
