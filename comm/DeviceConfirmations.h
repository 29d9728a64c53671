#pragma once
#include <chrono>
#include <cstddef>
#include <map>
#include <vector>

// Which devices' blocks of the bulk reply the monitoring cycles trust, and what each cycle
// confirms by a direct request of its own. The serial worker alone uses it.
//
// The cycles confirm one thing each, in turn: the main unit's table, then each device it
// serves (by a read of its decimal points), then the table again. A device whose
// confirmation failed is not trusted until one succeeds: the next cycle tries it again, later
// ones at its turn but no more often than every kRetryPause. A device whose scale may have
// changed unread (a decimal-point write whose reply was lost) is confirmed by the next cycle.
class CDeviceConfirmations {
public:
    static constexpr std::chrono::seconds kRetryPause{5};

    // What one cycle confirms: the table, or a device by its number.
    struct Turn {
        bool table = false;
        int device = 0;
    };

    // The next cycle's turn among the devices the table serves (numbers in list order).
    Turn Next(const std::vector<int>& served, std::chrono::steady_clock::time_point now);
    void Confirmed(int device);
    void Failed(int device, std::chrono::steady_clock::time_point now);
    // Not trusted until the next cycle has read its decimal points.
    void Doubt(int device);
    bool IsTrusted(int device) const;
    // Every device trusted, the turn back at the table.
    void Reset();

private:
    struct Doubted {
        int failures = 0;
        std::chrono::steady_clock::time_point triedAt;
    };
    bool RetryNow(int device) const;
    bool WaitsForRetry(int device, std::chrono::steady_clock::time_point now) const;

    std::map<int, Doubted> m_doubted;
    size_t m_turn = 0;
};
