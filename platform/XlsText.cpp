/*
 * Converts UTF-8 to UTF-16 one character at a time. Malformed input yields U+FFFD and resumes one
 * byte later, and characters above U+FFFF become surrogate pairs.
 */
#include "platform/XlsText.h"

#include <cstdint>

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at `i` and advances past it; a malformed sequence yields
// U+FFFD and skips one byte.
char32_t DecodeOne(std::string_view s, size_t& i)
{
    const auto lead = static_cast<unsigned char>(s[i]);
    int length = 0;
    char32_t c = 0;
    char32_t minimum = 0;
    // The lead byte's high bits choose the sequence length and how many payload bits it keeps.
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2, c = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, c = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, c = lead & 0x07, minimum = 0x10000;
    } else {
        ++i;
        return kReplacement;
    }
    // A sequence cut short by the end of the text is malformed.
    if (i + length > s.size()) {
        ++i;
        return kReplacement;
    }
    for (int k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0) != 0x80) {
            ++i;
            return kReplacement;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Rejects overlong forms, values past U+10FFFF and surrogates: C0 80 decodes to 0, below 0x80,
    // and F4 90 80 80 decodes to 0x110000.
    if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        ++i;
        return kReplacement;
    }
    i += length;
    return c;
}

}  // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Each input byte yields at most one unit, and a 4-byte sequence yields two, so the byte count
    // always suffices.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = DecodeOne(utf8, i);
        // For U+1F600, c - 0x10000 = 0xF600, giving 0xD800 + 0x3D = D83D and 0xDC00 + 0x200 =
        // DE00.
        if (c >= 0x10000) {
            out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

bool FitsLatin1(std::u16string_view text)
{
    // Surrogates are above 0xFF, so any character beyond U+FFFF makes this false.
    for (char16_t c : text) {
        if (c > 0xFF) {
            return false;
        }
    }
    return true;
}
