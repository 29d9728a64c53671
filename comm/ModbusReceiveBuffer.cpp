/*
 * Keeps reply bytes in one mutex-guarded buffer that both the port's reader thread (through
 * OnComPortReceive) and a waiting worker fill with Append. A wait loops: DoneOrSleep checks the
 * goal and records what is awaited, then TakeLine blocks in epoll on the eventfd and the watched
 * line. When the line is ready, the waiting thread reads it itself through m_receive, so its own
 * appends never signal the eventfd. Appends from other threads and SetInterrupted write the
 * eventfd to end the epoll wait early. WatchLine must run before the reader waits on the line.
 */
#include "comm/ModbusReceiveBuffer.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

ModbusReceiveBuffer g_RxBuffer;

ModbusReceiveBuffer::ModbusReceiveBuffer()
    : m_wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), m_waitSet(epoll_create1(EPOLL_CLOEXEC))
{
    epoll_event wake{EPOLLIN, {}};
    wake.data.fd = m_wakeFd;
    // The eventfd stays in the set for the object's whole life, so any Wake ends a pending
    // epoll_wait.
    epoll_ctl(m_waitSet, EPOLL_CTL_ADD, m_wakeFd, &wake);
}

ModbusReceiveBuffer::~ModbusReceiveBuffer()
{
    close(m_waitSet);
    close(m_wakeFd);
}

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
        // Caps the kept bytes at kKept: with 1000 held and a 50-byte chunk, 24 are taken and the
        // count reaches 1024; later chunks take 0 and return before touching the buffer.
        const size_t taken = std::min(kKept - std::min<size_t>(m_count, kKept), length);
        if (taken == 0) {
            return;
        }
        std::memcpy(m_bytes.data() + m_count, bytes, taken);
        m_count += static_cast<uint32_t>(taken);
        // A waiter that appended through its own receive call rechecks the count when TakeLine
        // returns, so it needs no wake.
        reached = m_waiting && Reached(m_goal, m_count, m_awaited) && std::this_thread::get_id() != m_waiter;
    }
    // Only the chunk that completes the count the waiter waits for wakes it, and only when
    // another thread (the reader) appended it.
    if (reached) {
        Wake();
    }
}

uint32_t ModbusReceiveBuffer::Count() const
{
    std::lock_guard lock(m_mutex);
    return m_count;
}

bool ModbusReceiveBuffer::Reached(Goal goal, uint32_t held, uint32_t count)
{
    return goal == Goal::Exactly ? held == count : held > count;
}

bool ModbusReceiveBuffer::DoneOrSleep(Goal goal, uint32_t count, bool& reached)
{
    std::lock_guard lock(m_mutex);
    // The goal is recorded on every pass before sleeping; an Append that lands before epoll_wait
    // leaves the eventfd set, so the sleep ends at once instead of missing it.
    reached = Reached(goal, m_count, count) && !m_interrupted;
    const bool done = reached || m_interrupted;
    m_waiting = !done;
    m_goal = goal;
    m_awaited = count;
    m_waiter = std::this_thread::get_id();
    return done;
}

bool ModbusReceiveBuffer::WaitForCount(uint32_t expected, std::chrono::steady_clock::time_point deadline)
{
    return Wait(Goal::Exactly, expected, deadline);
}

bool ModbusReceiveBuffer::WaitForMoreThan(uint32_t count, std::chrono::steady_clock::time_point deadline)
{
    return Wait(Goal::MoreThan, count, deadline);
}

bool ModbusReceiveBuffer::Wait(Goal goal, uint32_t count, std::chrono::steady_clock::time_point deadline)
{
    std::function<bool()> receive;
    {
        std::lock_guard lock(m_mutex);
        receive = m_receive;
    }
    bool reached = false;
    while (!DoneOrSleep(goal, count, reached)) {
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            // Bytes the line holds came by now: a waiter that a busy machine let look only
            // after its deadline still takes them, as it would have in time.
            TakeLine(receive, std::chrono::milliseconds(0));
            std::lock_guard lock(m_mutex);
            m_waiting = false;
            return Reached(goal, m_count, count) && !m_interrupted;
        }
        // Rounded up: the wait ends only once the deadline has passed.
        TakeLine(receive, std::chrono::ceil<std::chrono::milliseconds>(left));
    }
    return reached;
}

void ModbusReceiveBuffer::TakeLine(const std::function<bool()>& receive, std::chrono::milliseconds timeout)
{
    epoll_event ready[2];
    // Two entries cover both descriptors in the set; an error such as EINTR returns -1, nothing is
    // handled, and Wait loops again.
    const int count = epoll_wait(m_waitSet, ready, 2, static_cast<int>(timeout.count()));
    for (int i = 0; i < count; ++i) {
        if (ready[i].data.fd == m_wakeFd) {
            uint64_t signals = 0;
            (void)!read(m_wakeFd, &signals, sizeof signals);
            continue;
        }
        // A hang-up or error, or a readable line whose receive is missing or returns false, counts
        // as failed.
        const bool lineFailed = (ready[i].events & (EPOLLHUP | EPOLLERR)) != 0 ||
                                ((ready[i].events & EPOLLIN) != 0 && (!receive || !receive()));
        if (lineFailed) {
            // Left to the reader, which retries it.
            UnwatchLine(ready[i].data.fd);
        }
    }
}

void ModbusReceiveBuffer::CopyOut(size_t offset, uint8_t* destination, size_t length) const
{
    std::lock_guard lock(m_mutex);
    // Clamps to kSize: an offset at or beyond the end copies nothing and leaves destination
    // unchanged.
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
    // Wakes a sleeping waiter so its next DoneOrSleep sees the new flag.
    Wake();
}

bool ModbusReceiveBuffer::WatchLine(int fd, std::function<bool()> receive)
{
    std::lock_guard lock(m_mutex);
    if (m_lineFd >= 0) {
        epoll_ctl(m_waitSet, EPOLL_CTL_DEL, m_lineFd, nullptr);
    }
    epoll_event line{EPOLLIN | EPOLLEXCLUSIVE, {}};
    line.data.fd = fd;
    // EPOLLEXCLUSIVE lets the line wake only one of the epoll sets waiting on it.
    const bool added = epoll_ctl(m_waitSet, EPOLL_CTL_ADD, fd, &line) == 0;
    // On failure no line is watched and the receive function is dropped.
    m_lineFd = added ? fd : -1;
    m_receive = added ? std::move(receive) : nullptr;
    return added;
}

void ModbusReceiveBuffer::UnwatchLine(int fd)
{
    std::lock_guard lock(m_mutex);
    if (fd >= 0 && fd == m_lineFd) {
        epoll_ctl(m_waitSet, EPOLL_CTL_DEL, fd, nullptr);
        m_lineFd = -1;
        m_receive = nullptr;
    }
}

void ModbusReceiveBuffer::Wake()
{
    const uint64_t one = 1;
    (void)!write(m_wakeFd, &one, sizeof one);
}

void OnComPortReceive(const uint8_t* bytes, size_t length, uintptr_t, SComPort*)
{
    g_RxBuffer.Append(bytes, length);
}
