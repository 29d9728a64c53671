#pragma once
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct SComPort;

// The shared receive buffer: the port's reader thread appends reply bytes, the serial
// worker clears it before each request and waits until it holds the reply. Only the first
// 1024 bytes since the last clear are kept.
class ModbusReceiveBuffer {
public:
    static constexpr size_t kSize = 2048;
    static constexpr size_t kKept = 1024;

    // Zero-fills the buffer and sets the count to 0.
    void Clear();
    // Appends bytes while fewer than 1024 are kept; wakes a waiter.
    void Append(const uint8_t* bytes, size_t length);
    uint32_t Count() const;
    // Waits until exactly `expected` bytes are held or the deadline passes; true on the
    // former. Checks after every arrival, so a reply that overshoots the length never
    // completes.
    bool WaitForCount(uint32_t expected, std::chrono::steady_clock::time_point deadline);
    // Copies `length` bytes from `offset`; call only after WaitForCount succeeded.
    void CopyOut(size_t offset, uint8_t* destination, size_t length) const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::array<uint8_t, kSize> m_bytes{};
    uint32_t m_count = 0;
};

extern ModbusReceiveBuffer g_RxBuffer;

// The port's receive callback: appends the chunk to g_RxBuffer.
void OnComPortReceive(const uint8_t* bytes, size_t length, uintptr_t userData, SComPort* port);
