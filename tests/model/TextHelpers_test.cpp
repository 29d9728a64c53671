/*
 * Tests the text helpers: byte-size formatting, number literals and format-based parsing, parity
 * and stop-bit names, string splitting, time-range ordering, and disk-space text.
 */
#include "model/TextHelpers.h"

#include <gtest/gtest.h>

#include <regex>

TEST(TextHelpers, SizeTexts)
{
    // Values are divided by 1024 and shown with two decimals. A unit is kept up to and including
    // 1024 of it: 1048576 stays "1024.00KB", and one byte more gives "1.00MB".
    EXPECT_EQ(FormatByteSize(1536), "1.50KB");
    EXPECT_EQ(FormatByteSize(1048576), "1024.00KB");
    EXPECT_EQ(FormatByteSize(1048577), "1.00MB");
    EXPECT_EQ(FormatByteSize(3221225472ull), "3.00GB");
    EXPECT_EQ(FormatByteSize(5ull << 30), "5.00GB");
    EXPECT_EQ(FormatKiloByteSize(1024), "1024.00KB");
    // The input here is already in KB, so 1536 KB is 1.50 MB.
    EXPECT_EQ(FormatKiloByteSize(1536), "1.50MB");
    EXPECT_EQ(FormatKiloByteSize(3145728), "3.00GB");
}

TEST(TextHelpers, NumberParsers)
{
    const struct {
        const char* text;
        int value;
    } literals[] = {{"0x1F", 31}, {"0X1f", 31}, {"1AH", 26}, {"017", 15}, {"0", 0},
                    {"17", 17},   {"", 0},      {"-5", -5},  {"1ah", 26}};
    for (const auto& c : literals) {
        EXPECT_EQ(ParseIntLiteral(c.text), c.value) << c.text;
    }
    EXPECT_EQ(ParseNumberByFormat("777", kDataFormatOct), 511);
    EXPECT_EQ(ParseNumberByFormat("FF", kDataFormatHex), 255);
    EXPECT_EQ(ParseNumberByFormat("FFFFFFFF", kDataFormatHex), 4294967295ll);
    EXPECT_EQ(ParseNumberByFormat("-12", kDataFormatDecSign), -12);
    EXPECT_EQ(ParseNumberByFormat("9000000000", kDataFormatDec), 9000000000ll);
    // A format number not in the table gives 0.
    EXPECT_EQ(ParseNumberByFormat("12", 4), 0);
    EXPECT_EQ(ParseParityName("Even"), 2);
    EXPECT_EQ(ParseParityName("Odd"), 1);
    EXPECT_EQ(ParseParityName("none"), 0);
    EXPECT_EQ(ParseStopBitsName("2"), 1);
    EXPECT_EQ(ParseStopBitsName("1.5"), 0);
}

TEST(TextHelpers, Splitting)
{
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(SplitString("a|b||c", "|"), (Pieces{"a", "b", "", "c"}));
    EXPECT_EQ(SplitString("a|", "|"), (Pieces{"a", ""}));
    EXPECT_EQ(SplitString("a--b", "--"), (Pieces{"a", "b"}));
    // An empty separator returns the whole string as one piece, while empty input gives no pieces
    // at all.
    EXPECT_EQ(SplitString("abc", ""), (Pieces{"abc"}));
    EXPECT_EQ(SplitString("", "|"), Pieces{});
    Pieces kept{"x"};
    // On empty input SplitByBar returns false and leaves the output vector untouched.
    EXPECT_FALSE(SplitByBar("", kept));
    EXPECT_EQ(kept, Pieces{"x"});
    EXPECT_TRUE(SplitByBar("1|2", kept));
    EXPECT_EQ(kept, (Pieces{"1", "2"}));
}

TEST(TextHelpers, TimesAndDiskSpace)
{
    int64_t start = 200, end = 100;
    OrderTimeRange(start, end);
    EXPECT_EQ(start, 100);
    EXPECT_EQ(end, 200);
    start = 200;
    end = 0;
    // An end of 0 is left as it is, with no swap, even though start is larger.
    OrderTimeRange(start, end);
    EXPECT_EQ(start, 200);
    EXPECT_EQ(end, 0);

    EXPECT_TRUE(std::regex_match(FormatNowTime(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));

    std::string freeText = "x", totalText = "x";
    // On failure both texts are set to "0".
    EXPECT_FALSE(GetDiskSpaceText("/no/such/folder", freeText, totalText));
    EXPECT_EQ(freeText, "0");
    EXPECT_EQ(totalText, "0");
    EXPECT_TRUE(GetDiskSpaceText("/tmp", freeText, totalText));
    EXPECT_TRUE(std::regex_match(totalText, std::regex(R"(\d+\.\d\d(KB|MB|GB))")));
}
