/*
 * Works out, for each device, the BlockSigns of a bulk-reply block by comparing its PV, SV and
 * status words, channel by channel, with the block last noted for that device, then keeps the new
 * block in its place. Clear forgets every device, so each device's next block counts as having no
 * last block.
 */
#include "comm/BlockSigns.h"

#include "comm/ModbusFrames.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Raw values this small move by a factor of ten with the temperature alone.
constexpr int kLeastTenfoldBase = 20;

int16_t WordAt(const uint8_t* block, size_t offset, uint32_t k)
{
    return static_cast<int16_t>(ReadBigEndian16(block + offset + 2 * k));
}

// Example: before 200 and now 2000 gives a ratio of 10, which is true; before 200 and now 19 gives
// 0.095, also true; before 15 is below the base, so false.
bool IsTenfold(int before, int now)
{
    if (std::abs(before) < kLeastTenfoldBase || now == 0 || (before < 0) != (now < 0)) {
        return false;
    }
    const double ratio = static_cast<double>(now) / before;
    return (ratio >= 8.0 && ratio <= 12.5) || (ratio >= 0.08 && ratio <= 0.125);
}

}  // namespace

BlockSigns CBlockHistory::Note(int device, const uint8_t* block, uint32_t channels)
{
    BlockSigns signs;
    Last& last = m_last[device];
    // A changed channel count counts as no last block, so repeated starts false; an unseen device
    // compares against zero-filled bytes.
    const bool known = last.channels == channels && channels > 0;
    bool blank = true;
    signs.repeated = known;
    for (uint32_t k = 0; k < channels; ++k) {
        bool channelBlank = true;
        bool wasBlank = true;
        for (size_t offset : {kBulkPvOffset, kBulkSvOffset, kBulkStatusOffset}) {
            const int now = WordAt(block, offset, k);
            const int before = WordAt(last.bytes.data(), offset, k);
            channelBlank = channelBlank && now == 0;
            wasBlank = wasBlank && before == 0;
            signs.repeated = signs.repeated && before == now;
            signs.tenfold = signs.tenfold || (known && offset != kBulkStatusOffset && IsTenfold(before, now));
        }
        blank = blank && channelBlank;
        signs.emptied = signs.emptied || (known && channelBlank && !wasBlank);
    }
    signs.blank = blank && channels > 0;
    // With no usable last block, a wholly blank block still counts as emptied.
    signs.emptied = signs.emptied || (!known && signs.blank);
    std::copy_n(block, kBlockSize, last.bytes.begin());
    last.channels = channels;
    return signs;
}
