#include "history/BeatStamp.h"

#include <algorithm>

std::optional<int64_t> CBeatStamp::Next(std::chrono::system_clock::time_point beatTime)
{
    const int64_t own = std::chrono::floor<std::chrono::seconds>(beatTime).time_since_epoch().count();
    if (m_last == own) {
        return std::nullopt;
    }
    m_last = own;
    return own;
}

bool CBeatStamp::IsNewReading(int deviceId, std::chrono::steady_clock::rep readAt) const
{
    const auto logged = m_loggedReadAt.find(deviceId);
    return logged == m_loggedReadAt.end() || readAt > logged->second;
}

void CBeatStamp::NoteLogged(int deviceId, std::chrono::steady_clock::rep readAt)
{
    auto& logged = m_loggedReadAt[deviceId];
    logged = std::max(logged, readAt);
}
