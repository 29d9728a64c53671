/*
 * Splits a file descriptor's byte stream into lines, one per call, with bytes read past a line
 * kept in the caller's buffer for the next call.
 */
#include "ReadLine.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>

std::optional<std::string> ReadLineFrom(int fd, std::string& pending, int timeoutMs)
{
    // One deadline covers the whole call, so several reads together still wait at most timeoutMs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const size_t end = pending.find('\n');
        if (end != std::string::npos) {
            std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            return line;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable = {fd, POLLIN, 0};
        char buffer[512];
        // -1 when time is up or poll reports no data; read gives 0 when the writer closed its end.
        const ssize_t count = left.count() > 0 && poll(&readable, 1, static_cast<int>(left.count())) == 1
                                  ? read(fd, buffer, sizeof buffer)
                                  : -1;
        if (count <= 0) {
            return std::nullopt;
        }
        pending.append(buffer, static_cast<size_t>(count));
    }
}
