/*
 * Floors a beat to its whole second, refusing one equal to the last stamped.
 */
#include "history/BeatStamp.h"

std::optional<int64_t> CBeatStamp::Next(std::chrono::system_clock::time_point beatTime)
{
    const int64_t own = std::chrono::floor<std::chrono::seconds>(beatTime).time_since_epoch().count();
    if (m_last == own) {
        return std::nullopt;
    }
    m_last = own;
    return own;
}
