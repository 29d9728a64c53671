#pragma once
#include <cstdint>

// Number conversions with the widths of the original platform, where long is 32 bits:
// overflow saturates as strtol/strtoul do there. `end`, when given, receives the first
// character not used.
int32_t StrToLong32(const char* text, const char** end, int base);
uint32_t StrToULong32(const char* text, const char** end, int base);
int32_t AtoI32(const char* text);     // atoi: decimal, stops at the first other character
int64_t AtoI64(const char* text);     // _atoi64
