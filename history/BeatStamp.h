#pragma once
#include <chrono>
#include <cstdint>
#include <optional>

// The stamps of one stream of beats (history or alarm). A beat is written under the second
// (since 1970) in which it fell due; a second that has a beat already gets no other. A clock
// set back starts again from its own time.
class CBeatStamp {
public:
    // The beat's second; none when that second was stamped last.
    std::optional<int64_t> Next(std::chrono::system_clock::time_point beatTime);

private:
    std::optional<int64_t> m_last;
};
