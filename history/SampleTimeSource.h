#pragma once
#include <chrono>
#include <stop_token>

// The time base of the sampling clock: the steady clock, or a clock that tests drive.
class ISampleTimeSource {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~ISampleTimeSource() = default;
    virtual TimePoint Now() = 0;
    // The wall-clock time that goes with Now(): what beats are stamped with.
    virtual std::chrono::system_clock::time_point WallNow() { return std::chrono::system_clock::now(); }
    // Returns at `deadline`, or earlier once `stop` is requested.
    virtual void WaitUntil(TimePoint deadline, std::stop_token stop) = 0;
};

class CSteadyTimeSource final : public ISampleTimeSource {
public:
    TimePoint Now() override;
    void WaitUntil(TimePoint deadline, std::stop_token stop) override;
};
