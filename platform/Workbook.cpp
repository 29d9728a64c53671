#include "platform/Workbook.h"

#include "platform/Biff8Globals.h"
#include "platform/Biff8Sheet.h"

namespace {

constexpr uint16_t kFirstAddedCellFormat = 16;
constexpr uint8_t kGb2312Charset = 134;

}  // namespace

Workbook::Workbook()
{
    const XlsFont defaultFont{u"宋体", 200, 400, 0x7FFF, false, 0, 0, kGb2312Charset};
    m_fonts.assign(4, defaultFont);
}

uint16_t Workbook::AddFont(const XlsFont& font)
{
    m_fonts.push_back(font);
    const auto index = static_cast<uint16_t>(m_fonts.size() - 1);
    return index >= 4 ? index + 1 : index;
}

uint16_t Workbook::AddCellFormat(uint16_t fontIndex)
{
    m_cellFormatFonts.push_back(fontIndex);
    return static_cast<uint16_t>(kFirstAddedCellFormat + m_cellFormatFonts.size() - 1);
}

std::string Workbook::ToBiff8() const
{
    Biff8Stream out;
    const uint32_t sheetPositionField = WriteBiff8Globals(*this, out);
    out.PatchU32(sheetPositionField, out.Position());
    WriteBiff8Sheet(m_sheet, out);
    return out.Take();
}
