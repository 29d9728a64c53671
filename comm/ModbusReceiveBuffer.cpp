#include "comm/ModbusReceiveBuffer.h"

#include <algorithm>
#include <cstring>

ModbusReceiveBuffer g_RxBuffer;

void ModbusReceiveBuffer::Clear()
{
    std::lock_guard lock(m_mutex);
    m_bytes.fill(0);
    m_count = 0;
}

void ModbusReceiveBuffer::Append(const uint8_t* bytes, size_t length)
{
    bool reached = false;
    {
        std::lock_guard lock(m_mutex);
        const size_t taken = std::min(kKept - std::min<size_t>(m_count, kKept), length);
        if (taken == 0) {
            return;
        }
        std::memcpy(m_bytes.data() + m_count, bytes, taken);
        m_count += static_cast<uint32_t>(taken);
        reached = m_count == m_awaited;
    }
    // Only the chunk that completes the awaited count wakes the waiter.
    if (reached) {
        m_arrived.notify_one();
    }
}

uint32_t ModbusReceiveBuffer::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

bool ModbusReceiveBuffer::WaitForCount(uint32_t expected, std::chrono::steady_clock::time_point deadline)
{
    std::unique_lock lock(m_mutex);
    m_awaited = expected;
    m_arrived.wait_until(lock, deadline, [&] { return m_count == expected || m_interrupted; });
    m_awaited = 0;
    return m_count == expected && !m_interrupted;
}

void ModbusReceiveBuffer::CopyOut(size_t offset, uint8_t* destination, size_t length) const
{
    std::lock_guard lock(m_mutex);
    const size_t end = std::min(offset + length, kSize);
    if (offset < end) {
        std::memcpy(destination, m_bytes.data() + offset, end - offset);
    }
}

void ModbusReceiveBuffer::SetInterrupted(bool interrupted)
{
    {
        std::lock_guard lock(m_mutex);
        m_interrupted = interrupted;
    }
    m_arrived.notify_all();
}

void OnComPortReceive(const uint8_t* bytes, size_t length, uintptr_t, SComPort*)
{
    g_RxBuffer.Append(bytes, length);
}
