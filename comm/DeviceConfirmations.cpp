#include "comm/DeviceConfirmations.h"

#include <algorithm>

namespace {

using Clock = CDeviceConfirmations::Clock;

bool Made(const std::vector<CDeviceConfirmations::Turn>& made, const CDeviceConfirmations::Turn& turn)
{
    return std::find(made.begin(), made.end(), turn) != made.end();
}

// Which confirmations go first: those due at once (a sign of change, a doubt, a table to
// check, a device that answers again), then retries of devices not trusted, which lose rows
// while they wait, then the routine ones of trusted devices; within each, the most overdue.
int RankOf(const CDeviceConfirmations::Turn& turn, Clock::time_point due)
{
    if (turn.retry) {
        return 1;
    }
    return due == Clock::time_point::min() ? 0 : 2;
}

}  // namespace

Clock::time_point CDeviceConfirmations::DueAt(const DeviceState& state)
{
    if (state.suspect || !state.confirmedAt) {
        return Clock::time_point::min();
    }
    if (state.failures > 0) {
        // One failure is tried again by the next cycle, later ones after a pause; a device
        // that answers again at once (a request of its shape waits out the last one's late
        // reply first, which spaces its tries).
        const bool atOnce = state.failures == 1 || state.answersAgain;
        return atOnce ? Clock::time_point::min() : state.triedAt + kRetryPause;
    }
    if (state.doubted) {
        return Clock::time_point::min();
    }
    return *state.confirmedAt + (state.repeated ? kRepeatedConfirmEvery : kConfirmEvery);
}

std::optional<CDeviceConfirmations::Turn> CDeviceConfirmations::NextDue(const std::vector<int>& served,
                                                                         Clock::time_point now,
                                                                         const std::vector<Turn>& made) const
{
    std::optional<Turn> next;
    Clock::time_point nextDue = Clock::time_point::max();
    const Turn table{true, 0, false};
    if (!Made(made, table)) {
        const auto due = m_checkTableNext || !m_tableConfirmedAt ? Clock::time_point::min()
                                                                  : *m_tableConfirmedAt + kConfirmEvery;
        if (due <= now) {
            next = table;
            nextDue = due;
        }
    }
    int nextRank = next ? RankOf(*next, nextDue) : 3;
    for (int device : served) {
        const auto found = m_devices.find(device);
        const DeviceState state = found != m_devices.end() ? found->second : DeviceState{};
        const Turn turn{false, device, state.failures > 0 && !state.answersAgain};
        const auto due = DueAt(state);
        const int rank = RankOf(turn, due);
        const bool before = rank != nextRank ? rank < nextRank : due < nextDue;
        if (due <= now && before && !Made(made, turn)) {
            next = turn;
            nextDue = due;
            nextRank = rank;
        }
    }
    return next;
}

void CDeviceConfirmations::TableConfirmed(Clock::time_point now)
{
    m_tableConfirmedAt = now;
    m_checkTableNext = false;
}

void CDeviceConfirmations::CheckTableNext()
{
    m_checkTableNext = true;
}

void CDeviceConfirmations::Confirmed(int device, Clock::time_point now)
{
    DeviceState& state = m_devices[device];
    state = DeviceState{now, 0, {}, false, false, state.repeated, false};
}

void CDeviceConfirmations::Failed(int device, Clock::time_point now)
{
    DeviceState& state = m_devices[device];
    if (!state.confirmedAt) {
        state.confirmedAt = now;  // tried: not due at once again
    }
    ++state.failures;
    state.triedAt = now;
    state.suspect = false;
    state.answersAgain = false;
}

void CDeviceConfirmations::Doubt(int device)
{
    DeviceState& state = m_devices[device];
    state.doubted = true;
    state.failures = 0;
}

void CDeviceConfirmations::Suspect(int device)
{
    m_devices[device].suspect = true;
}

void CDeviceConfirmations::NoteBlock(int device, bool repeated, bool blank)
{
    DeviceState& state = m_devices[device];
    state.repeated = repeated;
    state.answersAgain = state.answersAgain || (state.failures > 0 && !repeated && !blank);
}

bool CDeviceConfirmations::IsTrusted(int device) const
{
    const auto found = m_devices.find(device);
    return found == m_devices.end() || (found->second.failures == 0 && !found->second.doubted);
}

bool CDeviceConfirmations::IsConfirmed(int device) const
{
    const auto found = m_devices.find(device);
    if (found == m_devices.end()) {
        return false;
    }
    const DeviceState& state = found->second;
    return state.confirmedAt && state.failures == 0 && !state.doubted && !state.suspect;
}

void CDeviceConfirmations::Reset()
{
    m_devices.clear();
    m_tableConfirmedAt.reset();
    m_checkTableNext = false;
}
