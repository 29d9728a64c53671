#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>

// Signs in a device's block of the bulk reply that what it shows may not be measured: the
// main unit sends zeros or the last block it had for an instrument that does not answer, and
// a new decimal point scales the raw values by ten.
struct BlockSigns {
    // A served channel's PV, SV and status all 0 that were not in the last block (every
    // served channel, when there is no last block): zeros, or an entry cut short.
    bool emptied = false;
    bool blank = false;     // every served channel's PV, SV and status is 0
    bool repeated = false;  // the served channels are the last cycle's to the bit
    bool tenfold = false;   // a PV or SV is about ten times or a tenth of the last one read
};

// The last block of each device, against which the next one is read.
class CBlockHistory {
public:
    static constexpr size_t kBlockSize = 48;

    // The signs of `block` (served `channels`) against the device's last block, which it
    // becomes.
    BlockSigns Note(int device, const uint8_t* block, uint32_t channels);
    void Clear() { m_last.clear(); }

private:
    struct Last {
        std::array<uint8_t, kBlockSize> bytes{};
        uint32_t channels = 0;
    };
    std::map<int, Last> m_last;
};
