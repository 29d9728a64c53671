#pragma once
#include <string>
#include <string_view>

// Code page 936 (Simplified Chinese, GBK) <-> UTF-8. Characters that cannot be
// converted become "?", as the Windows conversions do.
std::string Cp936ToUtf8(std::string_view cp936);
std::string Utf8ToCp936(std::string_view utf8);

// A byte that starts a two-byte character in code page 936.
inline bool IsCp936LeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }
