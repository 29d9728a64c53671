#include "platform/Cp936.h"

#include <iconv.h>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// Both directions over the Basic Multilingual Plane, built once from glibc's iconv.
struct Cp936Tables {
    // Two-byte code (lead << 8 | trail) or single byte -> code point; 0 = none.
    std::vector<char16_t> toUnicode = std::vector<char16_t>(0x10000, 0);
    // Code point -> code (a value below 0x100 is one byte); 0 = none.
    std::vector<uint16_t> fromUnicode = std::vector<uint16_t>(0x10000, 0);
};

char16_t DecodeWithIconv(iconv_t cd, const char* bytes, size_t length)
{
    char16_t out[4] = {};
    char* in = const_cast<char*>(bytes);
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = length;
    size_t outLeft = sizeof(out);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<size_t>(-1) || inLeft != 0 ||
        sizeof(out) - outLeft != sizeof(char16_t)) {
        return 0;
    }
    return out[0];
}

std::unique_ptr<Cp936Tables> BuildTables()
{
    auto tables = std::make_unique<Cp936Tables>();
    iconv_t cd = iconv_open("UTF-16LE", "CP936");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (unsigned c = 0; c < 0x80; ++c) {
            tables->toUnicode[c] = static_cast<char16_t>(c);
            tables->fromUnicode[c] = static_cast<uint16_t>(c);
        }
        return tables;
    }
    for (unsigned c = 0; c < 0x100; ++c) {
        if (IsCp936LeadByte(static_cast<unsigned char>(c))) {
            continue;
        }
        char byte = static_cast<char>(c);
        if (char16_t u = DecodeWithIconv(cd, &byte, 1); u != 0 || c == 0) {
            tables->toUnicode[c] = u;
            if (tables->fromUnicode[u] == 0) {
                tables->fromUnicode[u] = static_cast<uint16_t>(c);
            }
        }
    }
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char16_t u = DecodeWithIconv(cd, pair, 2);
            if (u == 0) {
                continue;
            }
            const uint16_t code = static_cast<uint16_t>(lead << 8 | trail);
            tables->toUnicode[code] = u;
            if (tables->fromUnicode[u] == 0) {
                tables->fromUnicode[u] = code;
            }
        }
    }
    iconv_close(cd);
    return tables;
}

const Cp936Tables& Tables()
{
    static std::once_flag once;
    static std::unique_ptr<Cp936Tables> tables;
    std::call_once(once, [] { tables = BuildTables(); });
    return *tables;
}

void AppendUtf8(std::string& out, char32_t u)
{
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// Decodes one UTF-8 sequence at text[i]; returns the code point and advances i,
// or returns U+FFFD for a malformed sequence (advancing one byte).
char32_t NextCodePoint(std::string_view text, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(text[i]);
    int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + extra >= text.size()) {
        ++i;
        return 0xFFFD;
    }
    char32_t u = extra == 0 ? c : c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char t = static_cast<unsigned char>(text[i + k]);
        if ((t & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        u = (u << 6) | (t & 0x3F);
    }
    i += 1 + extra;
    return u;
}

}  // namespace

std::string Cp936ToUtf8(std::string_view cp936)
{
    const Cp936Tables& tables = Tables();
    std::string out;
    out.reserve(cp936.size() * 3 / 2);
    for (size_t i = 0; i < cp936.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(cp936[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            continue;
        }
        if (IsCp936LeadByte(c) && i + 1 < cp936.size()) {
            const uint16_t code = static_cast<uint16_t>(c << 8 | static_cast<unsigned char>(cp936[i + 1]));
            if (char16_t u = tables.toUnicode[code]; u != 0) {
                AppendUtf8(out, u);
                ++i;
                continue;
            }
        } else if (char16_t u = tables.toUnicode[c]; u != 0) {
            AppendUtf8(out, u);
            continue;
        }
        out += '?';
    }
    return out;
}

std::string Utf8ToCp936(std::string_view utf8)
{
    const Cp936Tables& tables = Tables();
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const char32_t u = NextCodePoint(utf8, i);
        const uint16_t code = u < 0x10000 ? tables.fromUnicode[u] : 0;
        if (u == 0) {
            out += '\0';
        } else if (code == 0) {
            out += '?';
        } else if (code < 0x100) {
            out += static_cast<char>(code);
        } else {
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
        }
    }
    return out;
}
