/*
 * Runs the simulated main unit on the pty. Run polls the pty master and the control input. Bytes
 * pass through SimRequestAssembler, and each complete frame goes to ServeFrame. ServeFrame takes
 * SimMainUnit's reply, applies the next queued fault, and writes the result paced by baud rate,
 * turnaround and --stream. RunSimControl answers control lines against the same unit, fault queue
 * and stats. All of it runs on one thread, so a reply being paced holds off the reading of further
 * requests and control lines.
 */
#include "SimServer.h"

#include "comm/ModbusFrames.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace {

constexpr auto kSplitPause = std::chrono::milliseconds(20);
// A streamed reply comes in pieces of this much line time, as a USB adapter hands them on.
constexpr double kStreamPieceSeconds = 0.016;

void SleepUntil(double seconds)
{
    const double wait = seconds - SimSeconds();
    if (wait > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
}

// Device i takes the i-th list entry or, past a list's end, its last one: channels {8,4} with 3
// devices gives 8, 4, 4. size() - 1 needs each list to hold at least one entry.
std::vector<SimDeviceSetup> DeviceSetups(const SimOptions& options)
{
    const auto entry = [](const std::vector<long>& list, int i) {
        return list[std::min(static_cast<size_t>(i), list.size() - 1)];
    };
    std::vector<SimDeviceSetup> setups;
    for (int i = 0; i < options.devices; ++i) {
        setups.push_back({static_cast<uint16_t>(entry(options.modelCodes, i)), static_cast<int>(entry(options.channels, i)),
                          static_cast<uint16_t>(entry(options.tableWords, i))});
    }
    return setups;
}

// Gives up at the first write that returns 0 or fails, leaving the rest unsent.
void WriteAll(int fd, const uint8_t* bytes, size_t length)
{
    while (length > 0) {
        const ssize_t count = write(fd, bytes, length);
        if (count <= 0) {
            return;
        }
        bytes += count;
        length -= static_cast<size_t>(count);
    }
}

void WriteLine(int fd, const std::string& line)
{
    const std::string text = line + "\n";
    WriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

double SimSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

SimServer::SimServer(const SimOptions& options)
    : m_options(options),
      m_unit(options.station, DeviceSetups(options), options.frozen, options.seed, options.refusePastEntry)
{
    for (const auto& [fault, count] : options.faults) {
        m_faults.Push(fault, count);
    }
    std::string ignored;
    // Errors are ignored because ParseSimOptions has already kept every --silent number within
    // 1..devices.
    for (int device : options.silentDevices) {
        m_unit.SetAnswering(device, false, ignored);
    }
}

SimServer::~SimServer()
{
    CloseSimPty(m_pty);
}

bool SimServer::Open(std::string& error)
{
    return OpenSimPty(m_pty, error);
}

void SimServer::ServeFrame(const std::vector<uint8_t>& request, double arrivedAt)
{
    ++m_stats.requests;
    if (request.size() > 1 && request[1] == kFunctionReadAllDevices) {
        ++m_stats.bulkRequests;
    }
    m_stats.lastRequest = request;
    if (m_options.echo) {
        WriteAll(m_pty.masterFd, request.data(), request.size());
    }
    const std::vector<uint8_t> reply = m_unit.Handle(request, arrivedAt);
    // A request the unit ignores is still counted and echoed but takes no fault, so queued faults
    // wait for a request that gets a reply.
    if (reply.empty()) {
        return;
    }
    const SimFault fault = m_faults.Take(request[1]);
    const auto pieces = ApplySimFault(fault, reply);
    m_stats.lineBytes += request.size();
    for (const auto& piece : pieces) {
        m_stats.lineBytes += piece.size();
    }
    m_stats.replies += pieces.empty() ? 0 : 1;
    // Pacing below counts from arrival, so after the late delay it waits only for wire time not
    // yet passed.
    if (fault == SimFault::Late) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kLateReplyMs));
    }
    const double turnaround = m_options.turnaroundMs / 1000.0;
    if (m_options.baudRate > 0 && m_options.stream && pieces.size() == 1) {
        // Late or not, the reply begins once the request is in and comes as the line carries it.
        WriteStreamed(pieces.front(),
                      std::max(SimSeconds(), arrivedAt + WireSeconds(request.size()) + TurnaroundSeconds() + turnaround));
        return;
    }
    // Paced: the request's and the reply's time on the wire.
    const double wire = m_options.baudRate > 0 ? WireSeconds(request.size() + reply.size()) + TurnaroundSeconds() : 0;
    SleepUntil(arrivedAt + wire + turnaround);
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            std::this_thread::sleep_for(kSplitPause);
        }
        WriteAll(m_pty.masterFd, pieces[i].data(), pieces[i].size());
    }
}

double SimServer::WireSeconds(size_t bytes) const
{
    return static_cast<double>(bytes * static_cast<size_t>(m_options.bitsPerChar)) / m_options.baudRate;
}

double SimServer::TurnaroundSeconds() const
{
    return 3.5 * WireSeconds(1);
}

void SimServer::WriteStreamed(const std::vector<uint8_t>& frame, double beginAt)
{
    // Bytes per 16 ms of line time, at least one; at 9600 baud and 10 bits that is 15. Each piece
    // is written when its last byte would have left the wire.
    const auto piece = std::max<size_t>(1, static_cast<size_t>(kStreamPieceSeconds / WireSeconds(1)));
    for (size_t sent = 0; sent < frame.size();) {
        const size_t length = std::min(piece, frame.size() - sent);
        SleepUntil(beginAt + WireSeconds(sent + length));
        WriteAll(m_pty.masterFd, frame.data() + sent, length);
        sent += length;
    }
}

bool SimServer::ReadControl(int controlIn, int controlOut)
{
    char buffer[512];
    const ssize_t count = read(controlIn, buffer, sizeof buffer);
    if (count <= 0) {
        return false;
    }
    m_controlLine.append(buffer, static_cast<size_t>(count));
    bool quit = false;
    // Only complete lines run; a partial line stays in m_controlLine until a later read ends it.
    for (size_t end = m_controlLine.find('\n'); end != std::string::npos; end = m_controlLine.find('\n')) {
        const std::string line = m_controlLine.substr(0, end);
        m_controlLine.erase(0, end + 1);
        if (!line.empty()) {
            WriteLine(controlOut, RunSimControl(line, m_unit, m_faults, m_stats, quit));
        }
    }
    return !quit;
}

void SimServer::Run(int controlIn, int controlOut)
{
    uint8_t buffer[4096];
    for (;;) {
        const double due = m_assembler.FlushDue();
        // Rounding up keeps poll from waking just before the flush is due, which would then spin
        // with a zero timeout; -1 waits without limit while nothing is pending.
        const int timeoutMs = due < 0 ? -1 : std::max(0, static_cast<int>(std::ceil((due - SimSeconds()) * 1000)));
        pollfd fds[2] = {{m_pty.masterFd, POLLIN, 0}, {controlIn, POLLIN, 0}};
        if (poll(fds, controlIn >= 0 ? 2 : 1, timeoutMs) < 0) {
            continue;
        }
        const double now = SimSeconds();
        if ((fds[0].revents & POLLIN) != 0) {
            const ssize_t count = read(m_pty.masterFd, buffer, sizeof buffer);
            if (count > 0) {
                for (const auto& frame : m_assembler.Feed(buffer, static_cast<size_t>(count), now)) {
                    ServeFrame(frame, now);
                }
            }
        } else if (due >= 0 && now >= due) {
            // Reached only when no bytes came; bytes that arrive late go to Feed, which ends the
            // stale frame itself.
            for (const auto& frame : m_assembler.Flush()) {
                ServeFrame(frame, now);
            }
        }
        // Any event on the control input, hang-up included, leads to a read; end of input or quit
        // ends Run.
        if (controlIn >= 0 && fds[1].revents != 0 && !ReadControl(controlIn, controlOut)) {
            return;
        }
    }
}
