#include "history/BeatStamp.h"

#include <algorithm>

int64_t CBeatStamp::Next(std::chrono::system_clock::time_point beatTime, uint32_t periodMs)
{
    const int64_t own =
        std::chrono::floor<std::chrono::seconds>(beatTime).time_since_epoch().count();
    const int64_t periodSeconds = std::max<int64_t>(1, (periodMs + 500) / 1000);
    int64_t stamp = own;
    if (m_last) {
        const int64_t expected = *m_last + periodSeconds;
        if (own >= expected - 1 && own <= expected + 1) {
            stamp = expected;
        }
    }
    m_last = stamp;
    return stamp;
}
