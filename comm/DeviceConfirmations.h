#pragma once
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <vector>

// Which devices' blocks of the bulk reply the monitoring cycles trust, and which direct
// confirmations are due: the main unit's table (one read of its count and entries) and each
// device it serves (a read of its decimal points). The serial worker alone uses it.
//
// Trust is kept in time: the table and every served device are confirmed every
// kConfirmEvery, a device whose block repeats to the bit every kRepeatedConfirmEvery (a silent
// instrument's block may be repeated by the main unit), and a device or the table that showed
// a sign of change at the next cycle. A device whose confirmation failed is not trusted until
// one succeeds, tried again every kRetryPause (first of all once its block shows it answers
// the main unit again); one whose scale may have changed unread is untrusted and confirmed by
// the next cycle.
class CDeviceConfirmations {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kConfirmEvery{2200};
    static constexpr std::chrono::milliseconds kRepeatedConfirmEvery{1000};
    static constexpr std::chrono::milliseconds kRetryPause{2000};

    // One confirmation: the table, or a device by its number; `retry` when the device did not
    // answer its last one and its block gives no sign that it answers again (it will likely
    // wait for its time-out).
    struct Turn {
        bool table = false;
        int device = 0;
        bool retry = false;

        bool operator==(const Turn&) const = default;
    };

    // The confirmation to make next among the table and the devices it serves (numbers in
    // list order) that is not in `made`: those due at once, then retries, then routine ones,
    // each the most overdue first; none when nothing is due.
    std::optional<Turn> NextDue(const std::vector<int>& served, Clock::time_point now,
                                const std::vector<Turn>& made) const;

    void TableConfirmed(Clock::time_point now);
    // The table is checked by the next cycle (a bulk reply did not come as it foretold).
    void CheckTableNext();
    bool TableCheckDueAtOnce() const { return m_checkTableNext; }
    void Confirmed(int device, Clock::time_point now);
    void Failed(int device, Clock::time_point now);
    // Not trusted until the next cycle has read its decimal points.
    void Doubt(int device);
    // Trusted still, but confirmed by the next cycle.
    void Suspect(int device);
    // This cycle's block of the device: whether it repeats the last one to the bit, and
    // whether all its values are 0. A block that changed to values other than zeros while the
    // device is not trusted shows that its instrument answers the main unit again.
    void NoteBlock(int device, bool repeated, bool blank);
    bool IsTrusted(int device) const;
    // Trusted by a confirmation of its own since the last Reset, with none due at once.
    bool IsConfirmed(int device) const;
    // Nothing confirmed yet and every device trusted: the next cycles confirm all anew.
    void Reset();

private:
    struct DeviceState {
        std::optional<Clock::time_point> confirmedAt;
        int failures = 0;
        Clock::time_point triedAt;
        bool doubted = false;
        bool suspect = false;
        bool repeated = false;
        bool answersAgain = false;
    };
    // When the device's confirmation falls due.
    static Clock::time_point DueAt(const DeviceState& state);

    std::map<int, DeviceState> m_devices;
    std::optional<Clock::time_point> m_tableConfirmedAt;
    bool m_checkTableNext = false;
};
