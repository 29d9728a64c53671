/*
 * Tests CBlockHistory::Note, which compares a device's bulk-read block with the one last noted for
 * it and returns four signs. Each parameterized case notes an optional earlier block for device 4,
 * then the current block, both with two served channels, and checks all four signs.
 */
#include "comm/BlockSigns.h"
#include "comm/ModbusFrames.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

namespace {

using Block = std::array<uint8_t, kBulkBlockSize>;

// A block of two served channels: channel 0 with `pv`, `sv` and `status`, channel 1 steady.
Block MakeBlock(int16_t pv, int16_t sv = 300, uint16_t status = 1)
{
    Block block{};
    // Writes a word big-endian into channel k's slot of a field, so channel 1's PV lands at
    // kBulkPvOffset + 2 and + 3.
    const auto put = [&block](size_t offset, uint32_t k, uint16_t word) {
        block[offset + 2 * k] = static_cast<uint8_t>(word >> 8);
        block[offset + 2 * k + 1] = static_cast<uint8_t>(word & 0xFF);
    };
    put(kBulkPvOffset, 0, static_cast<uint16_t>(pv));
    put(kBulkSvOffset, 0, static_cast<uint16_t>(sv));
    put(kBulkStatusOffset, 0, status);
    // Channel 1 holds fixed values, so only channel 0 differs between the blocks of a case.
    put(kBulkPvOffset, 1, 250);
    put(kBulkSvOffset, 1, 260);
    return block;
}

struct SignCase {
    const char* name;
    std::optional<Block> last;  // none: the device's first block
    Block now;
    BlockSigns expected;
};

class BlockSignCases : public ::testing::TestWithParam<SignCase> {};

TEST_P(BlockSignCases, NoteReadsTheBlockAgainstTheLastOne)
{
    const SignCase& c = GetParam();
    CBlockHistory history;
    if (c.last) {
        // The earlier block uses the same device and channel count, so the second Note compares
        // against it.
        history.Note(4, c.last->data(), 2);
    }
    // The cases expect emptied when a channel turns to zeros or a first block is all zero, but not
    // when zeros repeat. Blank is expected only for all-zero blocks, and tenfold for 200 to 2003
    // or 300 to 3000 but not 12 to 120 or 200 to -2000.
    const BlockSigns signs = history.Note(4, c.now.data(), 2);
    EXPECT_EQ(signs.tenfold, c.expected.tenfold);
    EXPECT_EQ(signs.emptied, c.expected.emptied);
    EXPECT_EQ(signs.blank, c.expected.blank);
    EXPECT_EQ(signs.repeated, c.expected.repeated);
}

// {emptied, blank, repeated, tenfold}
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockSignCases,
    ::testing::Values(SignCase{"firstBlock", std::nullopt, MakeBlock(200), {false, false, false, false}},
                      SignCase{"firstBlockAllZero", std::nullopt, Block{}, {true, true, false, false}},
                      SignCase{"repeated", MakeBlock(200), MakeBlock(200), {false, false, true, false}},
                      SignCase{"ordinaryChange", MakeBlock(200), MakeBlock(215), {false, false, false, false}},
                      SignCase{"tenTimes", MakeBlock(200), MakeBlock(2003), {false, false, false, true}},
                      SignCase{"aTenth", MakeBlock(2003), MakeBlock(200), {false, false, false, true}},
                      SignCase{"svTenTimes", MakeBlock(200, 300), MakeBlock(200, 3000), {false, false, false, true}},
                      SignCase{"smallValueTenTimes", MakeBlock(12), MakeBlock(120), {false, false, false, false}},
                      SignCase{"signTurned", MakeBlock(200), MakeBlock(-2000), {false, false, false, false}},
                      SignCase{"channelTurnedZero", MakeBlock(200), MakeBlock(0, 0, 0), {true, false, false, false}},
                      SignCase{"allTurnedZero", MakeBlock(200), Block{}, {true, true, false, false}},
                      SignCase{"zerosRepeated", Block{}, Block{}, {false, true, true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

// A block read with another count of served channels is read as a first one.
TEST(BlockSigns, AnotherChannelCountIsAFirstBlock)
{
    CBlockHistory history;
    const Block block = MakeBlock(200);
    history.Note(4, block.data(), 1);
    // The same bytes noted first with one served channel, then with two, are not reported as
    // repeated.
    const BlockSigns signs = history.Note(4, block.data(), 2);
    EXPECT_FALSE(signs.repeated);
}

}  // namespace
