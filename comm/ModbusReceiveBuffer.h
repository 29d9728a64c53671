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
    // Appends bytes while fewer than 1024 are kept; wakes the waiter when the count becomes
    // what it waits for.
    void Append(const uint8_t* bytes, size_t length);
    uint32_t Count() const;
    // Waits until exactly `expected` bytes are held or the deadline passes; true on the
    // former. A reply that overshoots the length never completes. Returns false at once
    // while waits are interrupted.
    bool WaitForCount(uint32_t expected, std::chrono::steady_clock::time_point deadline);
    // Copies `length` bytes from `offset`; call only after WaitForCount succeeded.
    void CopyOut(size_t offset, uint8_t* destination, size_t length) const;
    // While on, every wait ends at once (a waiting one included): the serial worker's stop
    // does not wait for a pending reply.
    void SetInterrupted(bool interrupted);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::array<uint8_t, kSize> m_bytes{};
    uint32_t m_count = 0;
    uint32_t m_awaited = 0;  // the count a waiter waits for; 0 while none waits
    bool m_interrupted = false;
};

extern ModbusReceiveBuffer g_RxBuffer;

// The port's receive callback: appends the chunk to g_RxBuffer.
void OnComPortReceive(const uint8_t* bytes, size_t length, uintptr_t userData, SComPort* port);
