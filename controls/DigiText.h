#pragma once
#include "controls/DigiChar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The built glyph of one byte of text, or none when the byte has no glyph (it is then
// neither drawn nor given room).
std::optional<CDigiChar> CreateDigiChar(char c, uint32_t style);

// Upper-cases a-z only; every byte of a multibyte sequence (0x80 and above) stays as it is.
std::string UpperCaseAscii(std::string_view text);

// The characters of an upper-cased text, left to right, built with the style.
std::vector<CDigiChar> BuildDigiChars(std::string_view upperText, uint32_t style);

// The sum of the widths of the characters, in glyph units.
int TotalGlyphWidth(const std::vector<CDigiChar>& chars);
