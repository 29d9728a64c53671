#include "comm/ComPort.h"

#include "comm/ModbusReceiveBuffer.h"
#include "model/SerialSettings.h"
#include "platform/SerialPort.h"
#include "platform/SerialPortList.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

SComPort* g_pComPort = nullptr;

namespace {

constexpr size_t kReadChunk = 8192;
constexpr int kWriteTimeoutMs = 2000;
constexpr int kRetryPauseMs = 10;
// A port that cannot be opened is tried again at most this often.
constexpr std::chrono::seconds kOpenRetryPause{1};

// A port that cannot be opened is told once, until one opens again.
std::atomic<bool> g_openFailureTold{false};
// The shared port whose open failed last, and when (another port is tried at once); the
// serial worker alone opens it.
struct FailedOpen {
    int comNumber;
    std::chrono::steady_clock::time_point at;
};
std::optional<FailedOpen> g_lastFailedOpen;

// Reads what the line holds and hands it to onReceive, both under the receive lock, so a
// discard cannot fall between the two. False when the line reported an error.
bool ReceiveChunk(SComPort* port, uint8_t* buffer, size_t size)
{
    std::lock_guard lock(port->receiveMutex);
    const ssize_t count = read(port->fd, buffer, size);
    if (count > 0 && port->onReceive) {
        port->onReceive(buffer, static_cast<size_t>(count), port->userData, port);
    }
    // No byte (a discard took what poll saw) is not a fault.
    return count >= 0 || errno == EAGAIN || errno == EINTR;
}

// Runs while `running` is set: waits for bytes or the stop signal, hands every chunk to
// onReceive. A line that reports an error or hang-up is retried after a short pause.
void ComPortReadLoop(SComPort* port)
{
    uint8_t buffer[kReadChunk];
    while (port->running.load()) {
        epoll_event ready[2];
        const int count = epoll_wait(port->readerWaitFd, ready, 2, -1);
        uint32_t lineEvents = 0;
        for (int i = 0; i < count; ++i) {
            if (ready[i].data.fd == port->wakeFd) {
                return;
            }
            lineEvents = ready[i].events;
        }
        const bool readFailed = (lineEvents & EPOLLIN) != 0 && !ReceiveChunk(port, buffer, sizeof buffer);
        if (!readFailed && (lineEvents & (EPOLLHUP | EPOLLERR)) == 0) {
            continue;
        }
        // Hang-up or error: try again after a pause, or stop when asked.
        pollfd wake = {port->wakeFd, POLLIN, 0};
        poll(&wake, 1, kRetryPauseMs);
    }
}

// The reader's wait set: the line's input and the stop signal. The line goes to the receive
// buffer's waiter first, so that it wakes the waiter rather than the reader while a reply is
// awaited. False with errno set.
bool MakeReaderWaitSet(SComPort* port)
{
    const bool lineWatched = g_RxBuffer.WatchLine(port->fd, [port] {
        uint8_t buffer[kReadChunk];
        return ReceiveChunk(port, buffer, sizeof buffer);
    });
    if (!lineWatched) {
        return false;
    }
    port->wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    port->readerWaitFd = epoll_create1(EPOLL_CLOEXEC);
    if (port->wakeFd < 0 || port->readerWaitFd < 0) {
        return false;
    }
    for (int watched : {port->fd, port->wakeFd}) {
        epoll_event event{EPOLLIN | (watched == port->fd ? EPOLLEXCLUSIVE : 0u), {}};
        event.data.fd = watched;
        if (epoll_ctl(port->readerWaitFd, EPOLL_CTL_ADD, watched, &event) != 0) {
            return false;
        }
    }
    return true;
}

void CloseReaderWaitSet(SComPort* port)
{
    g_RxBuffer.UnwatchLine(port->fd);
    for (int* fd : {&port->wakeFd, &port->readerWaitFd}) {
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    }
}

}  // namespace

SComPort* OpenComPort(int number, SComPort* record, int baudRate, int stopBits, int parity, int dataBits)
{
    record->fd = -1;
    record->wakeFd = -1;
    record->readerWaitFd = -1;
    record->running = true;
    record->onReceive = OnComPortReceive;
    record->userData = 0;
    record->portNumber = number;
    if (number <= 0) {
        return record;
    }
    const std::string node = ComPortDevicePath(number);
    int error = ENOENT;
    record->fd = node.empty() ? -1 : OpenSerialDevice(node, {baudRate, dataBits, parity, stopBits}, error);
    if (record->fd >= 0 && !MakeReaderWaitSet(record)) {
        error = errno;
        CloseReaderWaitSet(record);
        CloseSerialDevice(record->fd);
        record->fd = -1;
    }
    if (record->fd < 0) {
        if (!g_openFailureTold.exchange(true)) {
            const std::string shown = node.empty() ? "COM" + std::to_string(number) : node;
            std::printf("打开串口失败: %s (%lu)\n", shown.c_str(), static_cast<unsigned long>(error));
            std::fflush(stdout);
        }
        return record;
    }
    g_openFailureTold = false;
    record->reader = std::thread(ComPortReadLoop, record);
    return record;
}

COMM_RESULT OpenSharedComPort()
{
    if (!g_pComPort) {
        const auto now = std::chrono::steady_clock::now();
        if (g_lastFailedOpen && g_lastFailedOpen->comNumber == g_SerialPortNumber &&
            now - g_lastFailedOpen->at < kOpenRetryPause) {
            return COMM_PORT_NOT_OPEN;
        }
        g_pComPort = OpenComPort(g_SerialPortNumber, new SComPort, g_SerialBaudRate, g_SerialStopBits,
                                 g_SerialParity, g_SerialDataBits);
        g_lastFailedOpen.reset();
        if (!g_pComPort->IsOpen()) {
            g_lastFailedOpen = FailedOpen{g_SerialPortNumber, now};
        }
    }
    return g_pComPort->IsOpen() ? COMM_OK : COMM_PORT_NOT_OPEN;
}

void CloseSharedComPort()
{
    if (g_pComPort) {
        CloseComPort(g_pComPort);
        g_pComPort = nullptr;
    }
}

namespace {

// Readable while writes are interrupted; made once, kept for the process.
int WriteInterruptFd()
{
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

}  // namespace

void SetComPortWritesInterrupted(bool interrupted)
{
    uint64_t count = 1;
    if (interrupted) {
        (void)!write(WriteInterruptFd(), &count, sizeof count);
    } else {
        (void)!read(WriteInterruptFd(), &count, sizeof count);
    }
}

void InterruptSerialLine(bool interrupted)
{
    g_RxBuffer.SetInterrupted(interrupted);
    SetComPortWritesInterrupted(interrupted);
}

bool WriteComPort(size_t length, SComPort* record, const uint8_t* bytes)
{
    if (!record || !record->IsOpen()) {
        return false;
    }
    std::lock_guard lock(record->writeMutex);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteTimeoutMs);
    size_t written = 0;
    while (written < length) {
        const ssize_t count = write(record->fd, bytes + written, length - written);
        if (count > 0) {
            written += static_cast<size_t>(count);
            continue;
        }
        if (count < 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            break;
        }
        // Rounded up: the write gives up only once the deadline has passed.
        pollfd waits[2] = {{record->fd, POLLOUT, 0}, {WriteInterruptFd(), POLLIN, 0}};
        poll(waits, 2, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        if (waits[1].revents & POLLIN) {
            break;
        }
    }
    if (written != length) {
        DiscardSerialOutput(record->fd);
        return false;
    }
    return true;
}

void DiscardComPortInput(SComPort* record)
{
    if (!record || !record->IsOpen()) {
        g_RxBuffer.Clear();
        return;
    }
    std::lock_guard lock(record->receiveMutex);
    DiscardSerialInput(record->fd);
    g_RxBuffer.Clear();
}

void CloseComPort(SComPort* record)
{
    if (!record) {
        return;
    }
    record->running = false;
    if (record->reader.joinable()) {
        const uint64_t one = 1;
        (void)!write(record->wakeFd, &one, sizeof one);
        record->reader.join();
    }
    CloseReaderWaitSet(record);
    CloseSerialDevice(record->fd);
    delete record;
}
