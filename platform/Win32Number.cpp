/*
 * Parses numbers with the 32-bit saturation of a platform whose long is 32 bits, built on the
 * 64-bit strtoll and strtoull.
 */
#include "platform/Win32Number.h"

#include <cerrno>
#include <cstdlib>
#include <limits>

int32_t StrToLong32(const char* text, const char** end, int base)
{
    char* stop = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &stop, base);
    if (end) {
        *end = stop;
    }
    // strtoll's range is wider than 32 bits, so "3000000000" parses fully and is clamped here to
    // INT32_MAX.
    if (value > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    if (value < std::numeric_limits<int32_t>::min()) {
        return std::numeric_limits<int32_t>::min();
    }
    return static_cast<int32_t>(value);
}

uint32_t StrToULong32(const char* text, const char** end, int base)
{
    char* stop = nullptr;
    errno = 0;
    // strtoll keeps the sign, so "-5" negates the magnitude in 32 bits as strtoul does.
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) {
        ++p;
    }
    // The sign is stripped so that strtoull parses only the magnitude; "-5" gives 5, then 0u - 5 =
    // 4294967291.
    const bool negative = *p == '-';
    const unsigned long long magnitude = std::strtoull(negative || *p == '+' ? p + 1 : p, &stop, base);
    if (end) {
        *end = stop == (negative || *p == '+' ? p + 1 : p) ? text : stop;
    }
    // A magnitude beyond 32 bits saturates to UINT32_MAX for either sign, e.g. "-4294967296" gives
    // 4294967295.
    if (errno == ERANGE || magnitude > std::numeric_limits<uint32_t>::max()) {
        return std::numeric_limits<uint32_t>::max();
    }
    const uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? static_cast<uint32_t>(0u - value) : value;
}

int32_t AtoI32(const char* text)
{
    return StrToLong32(text, nullptr, 10);
}

// Has no clamping beyond strtoll's own 64-bit range.
int64_t AtoI64(const char* text)
{
    char* stop = nullptr;
    return static_cast<int64_t>(std::strtoll(text, &stop, 10));
}
