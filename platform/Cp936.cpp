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

// What NextCodePoint gives for a sequence that is no code point.
constexpr char32_t kInvalidSequence = 0xFFFFFFFF;

// Decodes one UTF-8 sequence at text[i] and advances i past it. A byte with the top bit set
// starts a sequence whose bits 5, 4 and 3 give its continuation bytes (bit 5 clear: 1; else
// bit 4 clear: 2; else bit 3 clear: 3; else none, invalid). A continuation byte needs only
// its top bit and gives its low 6 bits; a byte without the top bit ends the sequence as
// invalid and is read again as the next one.
char32_t NextCodePoint(std::string_view text, size_t& i)
{
    const unsigned char lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) {
        return lead;
    }
    const int continuation = (lead & 0x20) == 0 ? 1 : (lead & 0x10) == 0 ? 2 : (lead & 0x08) == 0 ? 3 : 0;
    if (continuation == 0) {
        return kInvalidSequence;
    }
    char32_t u = lead & (0x3F >> continuation);
    for (int k = 0; k < continuation; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0x80) == 0) {
            return kInvalidSequence;
        }
        u = (u << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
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
