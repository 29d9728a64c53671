/*
 * Checks how characters become segment glyphs: which characters have one, and each glyph's lit
 * mask, width and segment count. It also checks that characters without a glyph are dropped from a
 * string rather than drawn blank, and that only ASCII letters are upper-cased. Finally it checks
 * that the hide-unlit flag is taken from the style and that segments built by mirroring others
 * have the expected points.
 */
#include "controls/DigiStyle.h"
#include "controls/DigiText.h"

#include <gtest/gtest.h>

namespace {

// at() throws for an index past the glyph's segments, so a wrong index fails the test instead of
// reading out of range.
std::vector<DigiPoint> PointsOf(const CDigiChar& c, int segment) { return c.Segments().at(segment).Points(); }

} // namespace

TEST(DigiText, GlyphKindsMasksAndWidths)
{
    const struct {
        char c;
        uint16_t mask;
        int width;
        int segments;
    } cases[] = {
        {'0', 0x77, 49, 7},    {'8', 0x7F, 49, 7},    {'9', 0x6F, 49, 7},    {' ', 0x00, 49, 7},
        {'-', 0x08, 49, 7},    {'.', 0x04, 18, 3},    {':', 0x03, 18, 3},    {'A', 0x3BC0, 49, 14},
        {'E', 0x27C0, 49, 14}, {'R', 0x33D0, 49, 14}, {'Z', 0x240C, 49, 14}, {'\\', 0x0012, 49, 14},
        {'*', 0x00FF, 49, 14}, {'\'', 0x0001, 49, 14},
    };
    // Digits, space and minus are 49 wide with 7 segments. '.' and ':' are 18 wide with 3
    // segments. Letters and the other symbols use 14 segments.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(1, c.c));
        const auto glyph = CreateDigiChar(c.c, DIGI_DEFAULT_STYLE);
        ASSERT_TRUE(glyph);
        EXPECT_EQ(glyph->Mask(), c.mask);
        EXPECT_EQ(glyph->Width(), c.width);
        EXPECT_EQ(glyph->SegmentCount(), c.segments);
        EXPECT_EQ(static_cast<int>(glyph->Segments().size()), c.segments);
    }
    // A comma, lower case, other symbols and bytes above 0x7F give no glyph. The byte is printed
    // as a number so that failures stay readable.
    for (const char none : {',', 'a', '#', '%', '\x80', '\xE6'})
        EXPECT_FALSE(CreateDigiChar(none, DIGI_DEFAULT_STYLE)) << int(static_cast<unsigned char>(none));
}

TEST(DigiText, CharactersWithoutGlyphTakeNoRoom)
{
    const auto minus = BuildDigiChars("-12.5", DIGI_DEFAULT_STYLE);
    ASSERT_EQ(minus.size(), 5u);
    EXPECT_EQ(minus[3].Width(), 18);
    EXPECT_EQ(minus[3].Mask(), 0x04);
    // The total width is four wide glyphs of 49 (196) plus the narrow '.' of 18, which makes 214.
    EXPECT_EQ(TotalGlyphWidth(minus), 214);

    const auto comma = BuildDigiChars("1,5", DIGI_DEFAULT_STYLE);
    // The comma has no glyph, so "1,5" yields two glyphs, not three.
    ASSERT_EQ(comma.size(), 2u);
    EXPECT_EQ(comma[0].Mask(), 0x24);
    EXPECT_EQ(comma[1].Mask(), 0x6B);

    // "25°C" in UTF-8: the degree sign's bytes are dropped.
    EXPECT_EQ(TotalGlyphWidth(BuildDigiChars("25\xC2\xB0" "C", DIGI_DEFAULT_STYLE)), 3 * 49);
    EXPECT_TRUE(BuildDigiChars(",;\xE6\xB8\xA9", DIGI_DEFAULT_STYLE).empty());
}

TEST(DigiText, UpperCasesAsciiOnly)
{
    EXPECT_EQ(UpperCaseAscii("err"), "ERR");
    // Bytes outside ASCII pass through unchanged, so a multibyte character keeps its bytes.
    EXPECT_EQ(UpperCaseAscii("-1.5e\xC3\xA9z"), "-1.5E\xC3\xA9Z");
}

TEST(DigiChar, HideUnlitIsCopiedFromTheStyle)
{
    EXPECT_FALSE(CreateDigiChar('1', DIGI_DEFAULT_STYLE)->HidesUnlit());
    EXPECT_TRUE(CreateDigiChar('1', DIGI_DEFAULT_STYLE | DIGI_HIDE_UNLIT)->HidesUnlit());
}

TEST(DigiChar, MirroredSegmentsMatchTheirTables)
{
    // seven and fourteen name the glyph's segment count, not the character drawn.
    const auto seven = *CreateDigiChar('8', 0);
    EXPECT_EQ(PointsOf(seven, 2), (std::vector<DigiPoint>{{44, 6}, {44, 40}, {37, 36}, {37, 13}}));
    EXPECT_EQ(PointsOf(seven, 4), (std::vector<DigiPoint>{{4, 76}, {4, 42}, {11, 46}, {11, 69}}));
    EXPECT_EQ(PointsOf(seven, 5), (std::vector<DigiPoint>{{44, 76}, {44, 42}, {37, 46}, {37, 69}}));
    EXPECT_EQ(PointsOf(seven, 6), (std::vector<DigiPoint>{{5, 78}, {12, 71}, {36, 71}, {43, 78}}));

    const auto fourteen = *CreateDigiChar('*', 0);
    EXPECT_EQ(PointsOf(fourteen, 4), (std::vector<DigiPoint>{{43, 77}, {33, 47}, {28, 45}, {30, 57}}));
    EXPECT_EQ(PointsOf(fourteen, 5), (std::vector<DigiPoint>{{20, 69}, {20, 46}, {24, 42}, {28, 46}, {28, 69}}));
    EXPECT_EQ(PointsOf(fourteen, 7),
              (std::vector<DigiPoint>{{42, 41}, {34, 45}, {30, 45}, {26, 41}, {30, 37}, {34, 37}}));
    EXPECT_EQ(PointsOf(fourteen, 10), (std::vector<DigiPoint>{{6, 78}, {11, 71}, {37, 71}, {42, 78}}));
    EXPECT_EQ(PointsOf(fourteen, 11), (std::vector<DigiPoint>{{44, 75}, {44, 42}, {37, 46}, {37, 56}}));
    EXPECT_EQ(PointsOf(fourteen, 12), (std::vector<DigiPoint>{{44, 7}, {44, 40}, {37, 36}, {37, 26}}));
}
