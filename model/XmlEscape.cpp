/*
 * Converts between raw code-page-936 text and XML-escaped text. EscapeText replaces markup
 * characters by the references of one shared table. UnescapeText restores those references and
 * numeric references, turning a code point into code-page-936 bytes through a UTF-8 round trip.
 * Both copy a lead byte together with the byte after it, so that byte is never read as markup.
 */
#include "model/XmlEscape.h"

#include "platform/Cp936.h"

#include <array>

namespace {

struct Entity {
    char character;
    std::string_view reference;
};

// One table serves both directions, so each character is restored from the very reference it
// escapes to.
constexpr std::array<Entity, 5> kEntities{{
    {'<', "&lt;"},
    {'&', "&amp;"},
    {'>', "&gt;"},
    {'\'', "&apos;"},
    {'"', "&quot;"},
}};

// Encodes up to three bytes, enough for the code points up to 0xFFFF that its caller allows: 0xE9
// becomes C3 A9.
void AppendUtf8(std::string& out, unsigned long codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The code-page-936 bytes of one code point; false when the code page has no character for it.
bool CodePointToCp936(unsigned long codePoint, std::string& out)
{
    if (codePoint > 0xFFFF) {
        return false;
    }
    std::string utf8;
    AppendUtf8(utf8, codePoint);
    std::string converted = Utf8ToCp936(utf8);
    // A lone "?" from the converter, for any code point but "?" itself, is taken as no character.
    if (converted == "?" && codePoint != '?') {
        return false;
    }
    out += converted;
    return true;
}

int DigitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (hex && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (hex && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A numeric reference "&#123;" or "&#x7B;" at bytes[at]: appends its character and returns
// the length of the reference, or 0 when it is none or has no code-page-936 character.
size_t AppendNumericReference(std::string_view bytes, size_t at, std::string& out)
{
    constexpr size_t kMaxDigits = 7;
    // There must be "&#" and at least one byte more.
    if (at + 2 >= bytes.size() || bytes[at + 1] != '#') {
        return 0;
    }
    // Only a lowercase "x" marks hexadecimal; in "&#X41;" the "X" fails as a digit and the
    // reference is copied unchanged.
    const bool hex = bytes[at + 2] == 'x';
    const size_t digitsStart = at + (hex ? 3 : 2);
    unsigned long codePoint = 0;
    size_t i = digitsStart;
    // At most seven digits are read before the ";", which also keeps the code point well inside an
    // unsigned long.
    for (; i < bytes.size() && i - digitsStart <= kMaxDigits; ++i) {
        if (bytes[i] == ';') {
            break;
        }
        const int digit = DigitValue(bytes[i], hex);
        if (digit < 0) {
            return 0;
        }
        codePoint = codePoint * (hex ? 16 : 10) + static_cast<unsigned long>(digit);
    }
    if (i >= bytes.size() || bytes[i] != ';' || i == digitsStart || i - digitsStart > kMaxDigits) {
        return 0;
    }
    // The length consumed counts from "&" through ";": "&#65;" at offset 0 gives 5.
    return CodePointToCp936(codePoint, out) ? i + 1 - at : 0;
}

}  // namespace

std::string EscapeText(std::string_view text, int flags)
{
    const bool quotes = (flags & XML_ESCAPE_QUOTES) != 0;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A lead byte at the very end has no partner and goes through the entity check alone.
        if (IsCp936LeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
            out += c;
            out += text[++i];
            continue;
        }
        bool escaped = false;
        for (const Entity& entity : kEntities) {
            const bool isQuote = entity.character == '\'' || entity.character == '"';
            if (c == entity.character && (quotes || !isQuote)) {
                out += entity.reference;
                escaped = true;
                break;
            }
        }
        if (!escaped) {
            out += c;
        }
    }
    return out;
}

std::string UnescapeText(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();) {
        const char c = bytes[i];
        if (c == '&') {
            // Numeric references are tried before the named ones; an "&" that starts neither is
            // copied by itself.
            if (const size_t used = AppendNumericReference(bytes, i, out); used > 0) {
                i += used;
                continue;
            }
            bool replaced = false;
            for (const Entity& entity : kEntities) {
                if (bytes.substr(i, entity.reference.size()) == entity.reference) {
                    out += entity.character;
                    i += entity.reference.size();
                    replaced = true;
                    break;
                }
            }
            if (!replaced) {
                out += c;
                ++i;
            }
            continue;
        }
        if (IsCp936LeadByte(static_cast<unsigned char>(c)) && i + 1 < bytes.size()) {
            out += c;
            out += bytes[i + 1];
            i += 2;
            continue;
        }
        out += c;
        ++i;
    }
    return out;
}
