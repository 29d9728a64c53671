#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The current local time as "YYYY-MM-DD hh:mm:ss".
std::string FormatNowTime();

// Serial-setting names as codes: "None" 0, "Odd" 1, "Even" 2; "1" 0, "2" 1; anything else 0.
int ParseParityName(const std::string& name);
int ParseStopBitsName(const std::string& name);

// Sizes as "%.2fKB" / "%.2fMB" / "%.2fGB".
std::string FormatByteSize(uint64_t bytes);
std::string FormatKiloByteSize(uint64_t kiloBytes);

// Free and total space of the file system holding `path`; false (and "0" twice) when the
// path does not exist or cannot be measured.
bool GetDiskSpaceText(const std::string& path, std::string& freeText, std::string& totalText);

// Swaps start and end when both are set (non-zero) and start is later; 0 is an open end.
void OrderTimeRange(int64_t& start, int64_t& end);

// Cuts a text at every occurrence of the separator, keeping empty pieces; an empty text
// gives no pieces, an empty separator the whole text.
std::vector<std::string> SplitString(const std::string& text, const std::string& separator);
// SplitString at "|"; false for an empty text, leaving `pieces` untouched.
bool SplitByBar(const std::string& text, std::vector<std::string>& pieces);

// Data formats of the driver catalog, by index.
enum DataFormatIndex { kDataFormatOct = 0, kDataFormatDec = 1, kDataFormatHex = 2, kDataFormatDecSign = 3 };
int64_t ParseNumberByFormat(const std::string& text, int formatIndex);
// "0x1F" hexadecimal, "1AH" hexadecimal, "017" octal, otherwise decimal.
int ParseIntLiteral(const std::string& text);
// A text that holds one decimal whole number (sign allowed, blanks around it), or none:
// empty, other characters, or beyond a long.
std::optional<long> ParseWholeNumber(const std::string& text);
