#pragma once
#include "platform/Cp936.h"

#include <string_view>

// Byte-level scanning of code-page-936 XML text shared by the tokenizer, the name and
// attribute scanners. Offsets are ints, as in the element index.

inline bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The offset after the character at `i`: a lead byte takes its trail byte along, unless it
// is the last byte of the text.
inline int NextCharOffset(std::string_view text, int i)
{
    const int size = static_cast<int>(text.size());
    return IsCp936LeadByte(static_cast<unsigned char>(text[i])) && i + 1 < size ? i + 2 : i + 1;
}

inline int SkipXmlSpace(std::string_view text, int i)
{
    while (i < static_cast<int>(text.size()) && IsXmlSpace(text[i])) {
        ++i;
    }
    return i;
}

// The first occurrence of `pattern` at a character boundary from `i`, or -1.
inline int FindInText(std::string_view text, int i, std::string_view pattern)
{
    while (i < static_cast<int>(text.size())) {
        if (text.substr(static_cast<size_t>(i), pattern.size()) == pattern) {
            return i;
        }
        i = NextCharOffset(text, i);
    }
    return -1;
}
