#pragma once
#include <string>
#include <string_view>

// The longest text a cell holds.
constexpr size_t kXlsMaxTextLength = 32767;

// UTF-8 to the UTF-16 a workbook stores. Bytes that are not UTF-8 become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);

// True when every character fits one byte, so the text can be stored compressed.
bool FitsLatin1(std::u16string_view text);

// The first half of a UTF-16 surrogate pair.
inline bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
