/*
 * Packs 8-bit red, green and blue into one 32-bit value: red in bits 0–7, green in bits 8–15, blue
 * in bits 16–23, top byte zero.
 */
#pragma once
#include <cstdint>

// A colour as 0x00BBGGRR: 0x0000FF is red.
using COLORREF = uint32_t;

constexpr COLORREF MakeColorRef(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<COLORREF>(red) | (static_cast<COLORREF>(green) << 8) | (static_cast<COLORREF>(blue) << 16);
}
constexpr uint8_t RedOf(COLORREF c) { return static_cast<uint8_t>(c & 0xFF); }
constexpr uint8_t GreenOf(COLORREF c) { return static_cast<uint8_t>((c >> 8) & 0xFF); }
constexpr uint8_t BlueOf(COLORREF c) { return static_cast<uint8_t>((c >> 16) & 0xFF); }
