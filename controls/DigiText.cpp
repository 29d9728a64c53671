/*
 * Turns text into glyphs. Each byte is looked up in the digit and letter mask tables or among a
 * few fixed cases, built into the matching glyph kind, and kept as a plain CDigiChar; bytes
 * without a glyph are dropped. Only upper-case letters have entries, so text goes through
 * UpperCaseAscii before BuildDigiChars.
 */
#include "controls/DigiText.h"

#include <numeric>

namespace {

constexpr uint16_t kDigitMasks[10] = {0x77, 0x24, 0x5D, 0x6D, 0x2E, 0x6B, 0x7B, 0x25, 0x7F, 0x6F};
constexpr uint16_t kLetterMasks[26] = {
    0x3BC0, 0x3CA1, 0x2700, 0x3C21, 0x27C0, 0x23C0, 0x2F80, // A-G
    0x1BC0, 0x2421, 0x1E00, 0x0354, 0x0700, 0x1B06, 0x1B12, // H-N
    0x3F00, 0x33C0, 0x3F10, 0x33D0, 0x2DC0, 0x2021, 0x1F00, // O-U
    0x030C, 0x1B18, 0x001E, 0x11E0, 0x240C,                 // V-Z
};

template <class Glyph> CDigiChar Built(uint16_t mask, uint32_t style)
{
    // The glyph is built as its own kind and returned as the base class, which keeps the built
    // polygons, mask and flags by value.
    Glyph glyph;
    glyph.BuildSegments(mask, style);
    return glyph;
}

std::optional<uint16_t> FourteenSegmentSymbolMask(char c)
{
    switch (c) {
    case '\'': return 0x0001;
    case '(': return 0x0014;
    case ')': return 0x000A;
    case '*': return 0x00FF;
    case '+': return 0x00E1;
    case '/': return 0x000C;
    case '\\': return 0x0012;
    default: return std::nullopt;
    }
}

} // namespace

std::optional<CDigiChar> CreateDigiChar(char c, uint32_t style)
{
    if (c >= '0' && c <= '9')
        return Built<CDigi7Segment>(kDigitMasks[c - '0'], style);
    if (c >= 'A' && c <= 'Z')
        return Built<CDigi14Segment>(kLetterMasks[c - 'A'], style);
    // Space and minus use the seven-segment glyph; the point and the colon use the narrow one.
    switch (c) {
    case ' ': return Built<CDigi7Segment>(0x00, style);
    case '-': return Built<CDigi7Segment>(0x08, style);
    case '.': return Built<CDigiColonDotChar>(0x04, style);
    case ':': return Built<CDigiColonDotChar>(0x03, style);
    default: break;
    }
    if (const auto mask = FourteenSegmentSymbolMask(c))
        return Built<CDigi14Segment>(*mask, style);
    return std::nullopt;
}

std::string UpperCaseAscii(std::string_view text)
{
    std::string upper(text);
    for (char& c : upper) {
        // Bytes of 0x80 and above fall outside this range whether char is signed or not, so they
        // stay unchanged.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::vector<CDigiChar> BuildDigiChars(std::string_view upperText, uint32_t style)
{
    std::vector<CDigiChar> chars;
    for (const char c : upperText) {
        if (auto glyph = CreateDigiChar(c, style))
            chars.push_back(std::move(*glyph));
    }
    return chars;
}

int TotalGlyphWidth(const std::vector<CDigiChar>& chars)
{
    // Example: "1.5" gives 49 + 18 + 49 = 116 units.
    return std::accumulate(chars.begin(), chars.end(), 0, [](int sum, const CDigiChar& c) { return sum + c.Width(); });
}
