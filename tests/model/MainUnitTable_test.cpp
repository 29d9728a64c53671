/*
 * Checks CMainUnitTable: how many of a project device's channels an entry serves, the table's
 * unknown, current and stale states, and its compile-time mappings from device numbers.
 */
#include "model/MainUnitTable.h"

#include <gtest/gtest.h>

namespace {

TEST(MainUnitTable, ServedChannelsFollowTheEntry)
{
    CMainUnitTable table;
    EXPECT_EQ(table.ServedChannels(3, 8), 8u);  // unknown: nothing to hold against the project
    // Devices are numbered from 1, so device 1 reads the first entry, and the second field of each
    // entry is its channel count.
    table.Set({{0x0608, 8, 0}, {0x0608, 0, 0}, {0x0608, 4, 0}, {0x0608, 1, 0}});
    struct Case {
        int device;
        uint32_t projectChannels;
        uint32_t served;
    };
    for (const Case& c : {Case{1, 8, 8}, Case{1, 4, 4},  // as many or more: the project's
                          Case{2, 8, 0},                  // an empty entry
                          Case{3, 8, 4},                  // fewer: the entry's
                          Case{4, 8, 0},                  // one channel lists no device
                          Case{5, 8, 0}, Case{0, 8, 0}}) {  // past the table, or no place
        EXPECT_EQ(table.ServedChannels(c.device, c.projectChannels), c.served) << c.device;
    }
}

TEST(MainUnitTable, StaleTableStaysInUseUntilReadAgain)
{
    CMainUnitTable table;
    EXPECT_FALSE(table.IsKnown());
    EXPECT_EQ(table.Size(), -1);
    table.Set({{0x0608, 8, 0}, {0x0608, 8, 0}});
    EXPECT_TRUE(table.IsCurrent());
    table.MarkStale();
    EXPECT_FALSE(table.IsCurrent());
    EXPECT_EQ(table.Size(), 2);
    // A stale table still answers from its old two entries until Set replaces them with one, after
    // which device 2 is past the end.
    EXPECT_EQ(table.ServedChannels(2, 8), 8u);
    table.Set({{0x0608, 8, 0}});
    EXPECT_TRUE(table.IsCurrent());
    EXPECT_EQ(table.ServedChannels(2, 8), 0u);
    table.Forget();
    EXPECT_FALSE(table.IsKnown());
}

TEST(MainUnitTable, MapsDeviceNumbersToPlacesRegistersAndBlocks)
{
    // Device numbers start at 1, so device 1 is place 0, and register bases wrap: device 17 gets
    // 0x100, while device 3 gets 0x300.
    static_assert(CMainUnitTable::PlaceOf(1) == 0);
    static_assert(CMainUnitTable::EntryRegister(2) == 7);
    static_assert(CMainUnitTable::RegisterBaseOf(3) == 0x300);
    static_assert(CMainUnitTable::RegisterBaseOf(17) == 0x100);
    static_assert(CMainUnitTable::BlockOffsetOf(3) == 96);
    // 0xFFFF read as a signed 16-bit value is -1, which is refused like -1 and 16, while 0 and 15
    // are servable.
    for (int count : {-1, 16, int{static_cast<int16_t>(0xFFFF)}}) {
        EXPECT_FALSE(CMainUnitTable::IsServableCount(count)) << count;
    }
    EXPECT_TRUE(CMainUnitTable::IsServableCount(0));
    EXPECT_TRUE(CMainUnitTable::IsServableCount(15));
}

}  // namespace
