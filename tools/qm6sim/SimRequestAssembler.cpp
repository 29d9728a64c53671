/*
 * Cuts the bytes read from the pty into request frames. Feed appends bytes and cuts frames whose
 * length the function code gives. Flush, due at FlushDue's time, ends a frame of another function.
 * A gap of kSilenceSeconds before new bytes makes Feed end the stale pending bytes through Flush
 * first.
 */
#include "SimRequestAssembler.h"

#include "comm/ModbusCrc.h"
#include "comm/ModbusFrames.h"

size_t SimRequestAssembler::ExpectedLength() const
{
    if (m_pending.size() < 2) {
        return 0;
    }
    switch (m_pending[1]) {
    case kFunctionReadRegisters:
    case 0x06:
        return 8;
    case kFunctionWriteRegisters:
        // The byte count sits at index 6: writing 2 registers carries 4 data bytes, 13 bytes in
        // all.
        return m_pending.size() < 7 ? 0 : 9 + static_cast<size_t>(m_pending[6]);
    case kFunctionReadAllDevices:
        return 5;
    default:
        return 0;
    }
}

std::vector<std::vector<uint8_t>> SimRequestAssembler::Feed(const uint8_t* bytes, size_t length, double now)
{
    std::vector<std::vector<uint8_t>> frames;
    if (!m_pending.empty() && now - m_lastByteAt >= kSilenceSeconds) {
        frames = Flush();
    }
    m_pending.insert(m_pending.end(), bytes, bytes + length);
    m_lastByteAt = now;
    for (size_t expected = ExpectedLength(); expected > 0 && m_pending.size() >= expected; expected = ExpectedLength()) {
        std::vector<uint8_t> frame(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(expected));
        // A bad CRC clears everything pending, including any bytes after the frame, since later
        // frame boundaries can no longer be found.
        if (!ModbusCrcMatches(frame.data(), frame.size())) {
            m_pending.clear();
            break;
        }
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(expected));
        frames.push_back(std::move(frame));
    }
    return frames;
}

std::vector<std::vector<uint8_t>> SimRequestAssembler::Flush()
{
    std::vector<std::vector<uint8_t>> frames;
    if (m_pending.size() >= 4 && ExpectedLength() == 0 && ModbusCrcMatches(m_pending.data(), m_pending.size())) {
        frames.push_back(m_pending);
    }
    m_pending.clear();
    return frames;
}

double SimRequestAssembler::FlushDue() const
{
    return m_pending.empty() ? -1 : m_lastByteAt + kSilenceSeconds;
}
