#include "comm/DeviceConfirmations.h"

namespace {

// Failed confirmations of a device that the following cycles retry at once.
constexpr int kImmediateRetries = 1;

}  // namespace

bool CDeviceConfirmations::RetryNow(int device) const
{
    const auto doubted = m_doubted.find(device);
    return doubted != m_doubted.end() && doubted->second.failures <= kImmediateRetries;
}

bool CDeviceConfirmations::WaitsForRetry(int device, std::chrono::steady_clock::time_point now) const
{
    const auto doubted = m_doubted.find(device);
    return doubted != m_doubted.end() && doubted->second.failures > kImmediateRetries &&
           now - doubted->second.triedAt < kRetryPause;
}

CDeviceConfirmations::Turn CDeviceConfirmations::Next(const std::vector<int>& served,
                                                      std::chrono::steady_clock::time_point now)
{
    for (int device : served) {
        if (RetryNow(device)) {
            return {false, device};
        }
    }
    const size_t slots = served.size() + 1;
    for (size_t tried = 0; tried < slots; ++tried) {
        const size_t slot = m_turn % slots;
        m_turn = (slot + 1) % slots;
        if (slot == 0) {
            return {true, 0};
        }
        if (!WaitsForRetry(served[slot - 1], now)) {
            return {false, served[slot - 1]};
        }
    }
    return {true, 0};
}

void CDeviceConfirmations::Confirmed(int device)
{
    m_doubted.erase(device);
}

void CDeviceConfirmations::Failed(int device, std::chrono::steady_clock::time_point now)
{
    Doubted& doubted = m_doubted[device];
    ++doubted.failures;
    doubted.triedAt = now;
}

void CDeviceConfirmations::Doubt(int device)
{
    m_doubted[device] = Doubted{};
}

bool CDeviceConfirmations::IsTrusted(int device) const
{
    return !m_doubted.contains(device);
}

void CDeviceConfirmations::Reset()
{
    m_doubted.clear();
    m_turn = 0;
}
