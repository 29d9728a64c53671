#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>

// The stamps of one stream of beats (history or alarm) and the readings it logged. A beat is
// written under the second (since 1970) in which it fired; a second that has a beat already
// gets no other, and a device's reading that was logged once is not logged again. A clock
// set back starts again from its own time.
class CBeatStamp {
public:
    // The beat's second; none when that second was stamped last.
    std::optional<int64_t> Next(std::chrono::system_clock::time_point beatTime);
    // Whether the device's reading made at `readAt` (steady clock) has not been logged yet.
    bool IsNewReading(int deviceId, std::chrono::steady_clock::rep readAt) const;
    // The device's readings up to `readAt` count as logged.
    void NoteLogged(int deviceId, std::chrono::steady_clock::rep readAt);

private:
    std::optional<int64_t> m_last;
    std::map<int, std::chrono::steady_clock::rep> m_loggedReadAt;
};
