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

TEST(Cp936, MalformedUtf8NeedsOnlyTheTopBitInContinuationBytes)
{
    const std::string degree = Utf8ToCp936("°");  // U+00B0
    ASSERT_NE(degree, "?");
    struct Case {
        const char* utf8;
        std::string cp936;
    };
    const Case cases[] = {
        {"\x82\xB0", degree},         // a lead byte with bit 6 clear still takes one byte
        {"\xC2\xF0", degree},         // a continuation byte with bit 6 set gives its low 6 bits
        {"\xE4\xBD" "A", "?A"},       // a byte without the top bit ends the sequence, read again
        {"a\xE4\xBD", "a?"},          // a sequence cut off by the end
        {"\xF8" "A", "?A"},           // bits 5, 4 and 3 set: no sequence
        {"\xF0\x9F\x98\x80", "?"},    // above U+FFFF
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf8ToCp936(c.utf8), c.cp936) << c.utf8;
    }
}
