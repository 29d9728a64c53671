/*
 * Small text helpers: local time stamps, parsing of parity, stop-bit and number texts, size
 * formatting for disk space, time-range ordering and string splitting.
 */
#include "model/TextHelpers.h"

#include "platform/Win32Number.h"

#include <sys/statvfs.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>

std::string FormatNowTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    char text[64];
    // When local time cannot be obtained, the text keeps the same layout, with zero date fields
    // and -1 time fields.
    if (localtime_r(&now, &tm)) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                      tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", 0, 0, 0, -1, -1, -1);
    }
    return text;
}

// The match is exact and case-sensitive; any unknown name, such as "odd", gives 0, no parity.
int ParseParityName(const std::string& name)
{
    if (name == "Odd") {
        return 1;
    }
    return name == "Even" ? 2 : 0;
}

int ParseStopBitsName(const std::string& name)
{
    return name == "2" ? 1 : 0;
}

namespace {

std::string FormatSize(double value, const char* unit)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f%s", value, unit);
    return text;
}

}  // namespace

std::string FormatByteSize(uint64_t bytes)
{
    // Sizes up to and including 1 MiB are shown in KB: 1048576 bytes gives "1024.00KB", and one
    // byte more gives "1.00MB".
    if (bytes <= 1048576ull) {
        return FormatSize(bytes / 1024.0, "KB");
    }
    if (bytes < 1073741824ull) {
        return FormatSize(bytes / 1048576.0, "MB");
    }
    return FormatSize(bytes / 1073741824.0, "GB");
}

std::string FormatKiloByteSize(uint64_t kiloBytes)
{
    if (kiloBytes <= 1024ull) {
        return FormatSize(static_cast<double>(kiloBytes), "KB");
    }
    if (kiloBytes < 1048576ull) {
        return FormatSize(kiloBytes / 1024.0, "MB");
    }
    return FormatSize(kiloBytes / 1048576.0, "GB");
}

bool GetDiskSpaceText(const std::string& path, std::string& freeText, std::string& totalText)
{
    freeText = "0";
    totalText = "0";
    std::error_code error;
    struct statvfs fs {};
    // Both texts stay "0" when the path is empty, missing or cannot be queried.
    if (path.empty() || !std::filesystem::exists(path, error) || statvfs(path.c_str(), &fs) != 0) {
        return false;
    }
    // Free space counts only the blocks available to unprivileged users, times the fragment size,
    // in whole KB.
    freeText = FormatKiloByteSize(static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize / 1024);
    totalText = FormatKiloByteSize(static_cast<uint64_t>(fs.f_blocks) * fs.f_frsize / 1024);
    return true;
}

void OrderTimeRange(int64_t& start, int64_t& end)
{
    // If either bound is 0, both are left as they are; otherwise the earlier one ends up in start.
    if (start != 0 && end != 0 && start > end) {
        std::swap(start, end);
    }
}

std::vector<std::string> SplitString(const std::string& text, const std::string& separator)
{
    std::vector<std::string> pieces;
    if (text.empty()) {
        return pieces;
    }
    if (separator.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    std::string piece;
    // Example: "a||b" split on "|" gives "a", "", "b"; a trailing separator yields a trailing
    // empty piece.
    for (size_t i = 0; i < text.size();) {
        if (text.compare(i, separator.size(), separator) == 0) {
            pieces.push_back(piece);
            piece.clear();
            i += separator.size();
        } else {
            piece += text[i++];
        }
    }
    pieces.push_back(piece);
    return pieces;
}

bool SplitByBar(const std::string& text, std::vector<std::string>& pieces)
{
    if (text.empty()) {
        return false;
    }
    // Unlike SplitString, empty text is reported as false and pieces is left untouched.
    pieces = SplitString(text, "|");
    return true;
}

int64_t ParseNumberByFormat(const std::string& text, int formatIndex)
{
    switch (formatIndex) {
    case kDataFormatOct:
        return StrToLong32(text.c_str(), nullptr, 8);
    case kDataFormatDec:
    case kDataFormatDecSign:
        return AtoI64(text.c_str());
    case kDataFormatHex:
        return StrToULong32(text.c_str(), nullptr, 16);
    // An unknown format index gives 0.
    default:
        return 0;
    }
}

int ParseIntLiteral(const std::string& text)
{
    // A 0x prefix or an h suffix chooses base 16, a leading 0 chooses base 8 for the rest, and
    // anything else base 10. The prefix checks come first, so "0x10" is hex, not octal.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        return static_cast<int>(StrToULong32(text.c_str() + 2, nullptr, 16));
    }
    if (!text.empty() && (text.back() == 'H' || text.back() == 'h')) {
        return static_cast<int>(StrToULong32(text.c_str(), nullptr, 16));
    }
    if (!text.empty() && text[0] == '0') {
        return StrToLong32(text.c_str() + 1, nullptr, 8);
    }
    return static_cast<int>(StrToULong32(text.c_str(), nullptr, 10));
}

std::optional<long> ParseWholeNumber(const std::string& text)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(begin, &end, 10);
    // strtol accepts leading white space, but after the number only spaces and tabs may follow:
    // "12 " gives 12, while "12a" and "" give none.
    if (end == begin || errno == ERANGE) {
        return std::nullopt;
    }
    while (*end == ' ' || *end == '\t') {
        ++end;
    }
    if (*end != '\0') {
        return std::nullopt;
    }
    return value;
}
