#pragma once
#include "platform/Biff8Layout.h"
#include "platform/Biff8SharedStrings.h"
#include "platform/Biff8Stream.h"
#include "platform/Worksheet.h"

#include <cstdint>
#include <string>
#include <vector>

// A font of the workbook. Heights are in twips (200 is 10 points); colour 0x7FFF is automatic.
struct XlsFont {
    std::u16string name;
    uint16_t height = 200;
    uint16_t weight = 400;
    uint16_t colorIndex = 0x7FFF;
    bool italic = false;
    uint8_t underline = 0;
    uint16_t escapement = 0;
    uint8_t charset = 0;
};

// A workbook with one worksheet, held in memory until it is written. It starts with the
// default globals: four default fonts ("宋体", 10 points), the built-in style XFs, the default
// cell format 15 and the Normal style.
class Workbook {
public:
    Workbook();
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;

    Worksheet& Sheet() { return m_sheet; }
    const Worksheet& Sheet() const { return m_sheet; }

    // Registers a font; returns its index (index 4 does not exist in BIFF8).
    uint16_t AddFont(const XlsFont& font);
    // Registers a cell format with the given font, number format General, general horizontal
    // and bottom vertical alignment, no rotation, borders or fill; returns its XF index.
    uint16_t AddCellFormat(uint16_t fontIndex);

    // Where the BIFF8 workbook stream's records lie, and its size: the stream is built once
    // and its bytes dropped.
    Biff8Layout LayOutBiff8() const;
    // Hands the BIFF8 workbook stream laid out as `layout` to `sink`, chunk by chunk, never
    // holding all of it; false when the sink refused a chunk or the stream did not come out as
    // laid out (the workbook changed since).
    bool WriteBiff8(const Biff8Layout& layout, const Biff8Stream::Sink& sink) const;
    // The whole BIFF8 workbook stream.
    std::string ToBiff8() const;

    const std::vector<XlsFont>& Fonts() const { return m_fonts; }
    // The font of each registered cell format, XF 16 onwards.
    const std::vector<uint16_t>& CellFormatFonts() const { return m_cellFormatFonts; }
    const Biff8SharedStrings& Strings() const { return m_strings; }

private:
    // Writes the stream naming the positions in `known`; returns the positions as written.
    Biff8Layout Emit(Biff8Stream& out, const Biff8Layout& known) const;

    Biff8SharedStrings m_strings;
    Worksheet m_sheet{m_strings};
    std::vector<XlsFont> m_fonts;
    std::vector<uint16_t> m_cellFormatFonts;
};
