#include "platform/Cp936.h"

#include <gtest/gtest.h>

TEST(Cp936, ConvertsBothWays)
{
    const std::string cp936("\xC9\xE8\xB1\xB8" "1");
    EXPECT_EQ(Utf8ToCp936("设备1"), cp936);
    EXPECT_EQ(Cp936ToUtf8(cp936), "设备1");
    EXPECT_EQ(Utf8ToCp936("提示 ABC"), Utf8ToCp936("提示") + " ABC");
    EXPECT_EQ(Cp936ToUtf8(Utf8ToCp936("历史报警")), "历史报警");
}

TEST(Cp936, UnconvertibleBecomesQuestionMark)
{
    EXPECT_EQ(Utf8ToCp936("a😀b"), "a?b");     // outside the code page
    EXPECT_EQ(Utf8ToCp936("a\xFF" "b"), "a?b");  // not UTF-8
    EXPECT_EQ(Cp936ToUtf8("x\xC9"), "x?");       // a lead byte at the end stands alone
}
