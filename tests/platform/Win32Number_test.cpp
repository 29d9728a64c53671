/*
 * Checks that the number helpers act like 32-bit C long conversions. Signed results clamp to the
 * int32 limits, unsigned ones saturate at 0xFFFFFFFF and wrap negatives, and end points at the
 * first unparsed character.
 */
#include "platform/Win32Number.h"

#include <gtest/gtest.h>

TEST(Win32Number, ThirtyTwoBitLongSemantics)
{
    const char* end = nullptr;
    EXPECT_EQ(StrToLong32("777x", &end, 8), 511);
    EXPECT_STREQ(end, "x");
    EXPECT_EQ(StrToLong32("99999999999", nullptr, 10), 2147483647);
    EXPECT_EQ(StrToLong32("-99999999999", nullptr, 10), -2147483647 - 1);
    EXPECT_EQ(StrToULong32("FFFFFFFF", nullptr, 16), 0xFFFFFFFFu);
    EXPECT_EQ(StrToULong32("1FFFFFFFF", nullptr, 16), 0xFFFFFFFFu);
    EXPECT_EQ(StrToULong32("-5", nullptr, 10), static_cast<uint32_t>(-5));
    EXPECT_EQ(StrToULong32("zz", &end, 16), 0u);
    EXPECT_STREQ(end, "zz");
    EXPECT_EQ(AtoI32(" 5x"), 5);
    EXPECT_EQ(AtoI32(""), 0);
    EXPECT_EQ(AtoI64("-9000000000"), -9000000000ll);
}
