#pragma once
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

struct SComPort;

// The shared receive buffer: the port's reader thread appends reply bytes, the serial
// worker clears it before each request and waits until it holds the reply. Only the first
// 1024 bytes since the last clear are kept.
//
// While the worker waits, it also watches the open port's line and reads it itself: the
// line wakes one waiter only (EPOLLEXCLUSIVE), the worker in preference to the port's
// reader thread, so a reply needs no hand-over from one thread to the other. Outside a
// wait the reader takes every byte.
class ModbusReceiveBuffer {
public:
    static constexpr size_t kSize = 2048;
    static constexpr size_t kKept = 1024;

    ModbusReceiveBuffer();
    ~ModbusReceiveBuffer();
    ModbusReceiveBuffer(const ModbusReceiveBuffer&) = delete;
    ModbusReceiveBuffer& operator=(const ModbusReceiveBuffer&) = delete;

    // Zero-fills the buffer and sets the count to 0.
    void Clear();
    // Appends bytes while fewer than 1024 are kept; wakes the waiter when the count becomes
    // what it waits for.
    void Append(const uint8_t* bytes, size_t length);
    uint32_t Count() const;
    // Waits until exactly `expected` bytes are held or the deadline passes; true on the
    // former. What the watched line holds when the deadline has passed is taken first. A
    // reply that overshoots the length never completes. Returns false at once while waits
    // are interrupted.
    bool WaitForCount(uint32_t expected, std::chrono::steady_clock::time_point deadline);
    // Waits until more than `count` bytes are held or the deadline passes; true on the
    // former. Returns false at once while waits are interrupted.
    bool WaitForMoreThan(uint32_t count, std::chrono::steady_clock::time_point deadline);
    // Copies `length` bytes from `offset`; call only after WaitForCount succeeded.
    void CopyOut(size_t offset, uint8_t* destination, size_t length) const;
    // While on, every wait ends at once (a waiting one included): the serial worker's stop
    // does not wait for a pending reply.
    void SetInterrupted(bool interrupted);

    // Lets waits read the line `fd` with `receive` (which appends what it reads and returns
    // false when the line failed), in place of a line watched before. Call it when the port
    // opens, before its reader starts waiting on the line, so that the line wakes a waiter
    // first; false with errno set.
    bool WatchLine(int fd, std::function<bool()> receive);
    // Stops watching the line when it is the one watched; call it before the line closes.
    void UnwatchLine(int fd);

private:
    // What a wait waits for: exactly the count, or more than it.
    enum class Goal { Exactly, MoreThan };
    bool Wait(Goal goal, uint32_t count, std::chrono::steady_clock::time_point deadline);
    static bool Reached(Goal goal, uint32_t held, uint32_t count);
    // Under the lock: the wait is over (goal reached, or interrupted); otherwise marks the
    // waiter so that Append wakes it.
    bool DoneOrSleep(Goal goal, uint32_t count, bool& reached);
    // Waits up to `timeout` for the line or a wake-up, and reads what the line holds with `receive`.
    void TakeLine(const std::function<bool()>& receive, std::chrono::milliseconds timeout);
    void Wake();

    mutable std::mutex m_mutex;
    std::array<uint8_t, kSize> m_bytes{};
    uint32_t m_count = 0;
    bool m_waiting = false;  // a waiter sleeps until the count meets m_goal with m_awaited
    Goal m_goal = Goal::Exactly;
    uint32_t m_awaited = 0;
    std::thread::id m_waiter;  // the thread that waits, which does not wake itself
    bool m_interrupted = false;
    int m_lineFd = -1;                // the watched line
    std::function<bool()> m_receive;  // reads it
    int m_wakeFd = -1;                // eventfd that wakes the waiter
    int m_waitSet = -1;               // epoll set of the waiter: m_wakeFd and the line
};

extern ModbusReceiveBuffer g_RxBuffer;

// The port's receive callback: appends the chunk to g_RxBuffer.
void OnComPortReceive(const uint8_t* bytes, size_t length, uintptr_t userData, SComPort* port);
