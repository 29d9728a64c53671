#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// Cuts the bytes from the master into request frames. The length of a frame follows from
// its function code (03 and 06: 8 bytes, 0x10: 9 + byte count, 0x67: 5); a frame of
// another function ends with a silence on the line. Frames with a bad CRC are dropped, as
// a slave on a real bus drops them, together with whatever came with them.
class SimRequestAssembler {
public:
    static constexpr double kSilenceSeconds = 0.05;

    // Adds bytes received at `now` (seconds) and returns the complete frames with a good CRC.
    std::vector<std::vector<uint8_t>> Feed(const uint8_t* bytes, size_t length, double now);
    // Ends a pending frame after a silence: returns it when its CRC is good (a frame of a
    // function whose length is unknown), else drops it.
    std::vector<std::vector<uint8_t>> Flush();
    // When Flush has something to do, in seconds; negative when nothing is pending.
    double FlushDue() const;

private:
    // Length of the frame at the front, 0 while it cannot be told yet or never can.
    size_t ExpectedLength() const;

    std::vector<uint8_t> m_pending;
    double m_lastByteAt = 0;
};
