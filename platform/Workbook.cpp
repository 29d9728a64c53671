/*
 * Builds the BIFF8 workbook stream in two passes. LayOutBiff8 runs Emit into a counting stream to
 * learn where the sheet starts and how large the stream is. WriteBiff8 then runs Emit again with
 * those positions, so the globals can name the sheet's offset before the sheet is written. A pass
 * whose positions differ from the layout fails the write.
 */
#include "platform/Workbook.h"

#include "platform/Biff8Globals.h"
#include "platform/Biff8Sheet.h"

namespace {

constexpr uint16_t kFirstAddedCellFormat = 16;
constexpr uint8_t kGb2312Charset = 134;

}  // namespace

Workbook::Workbook()
{
    // Four copies of the default font fill indexes 0 to 3.
    const XlsFont defaultFont{u"宋体", 200, 400, 0x7FFF, false, 0, 0, kGb2312Charset};
    m_fonts.assign(4, defaultFont);
}

uint16_t Workbook::AddFont(const XlsFont& font)
{
    m_fonts.push_back(font);
    const auto index = static_cast<uint16_t>(m_fonts.size() - 1);
    // The first added font sits at vector index 4 and is reported as 5, so index 4 is never handed
    // out.
    return index >= 4 ? index + 1 : index;
}

uint16_t Workbook::AddCellFormat(uint16_t fontIndex)
{
    m_cellFormatFonts.push_back(fontIndex);
    // The first added format gets XF 16, the next 17.
    return static_cast<uint16_t>(kFirstAddedCellFormat + m_cellFormatFonts.size() - 1);
}

Biff8Layout Workbook::Emit(Biff8Stream& out, const Biff8Layout& known) const
{
    Biff8Layout found;
    WriteBiff8Globals(*this, out, known.sheetStart);
    found.sheetStart = out.Position();
    WriteBiff8Sheet(m_sheet, out, known, found);
    found.size = out.Position();
    return found;
}

Biff8Layout Workbook::LayOutBiff8() const
{
    Biff8Stream counter;
    return Emit(counter, {});
}

bool Workbook::WriteBiff8(const Biff8Layout& layout, const Biff8Stream::Sink& sink) const
{
    Biff8Stream out(sink);
    // The stream is fully emitted before the comparison, so a mismatch is reported only after
    // every chunk reached the sink.
    const bool asLaidOut = Emit(out, layout) == layout;
    return out.Finish() && asLaidOut;
}

std::string Workbook::ToBiff8() const
{
    std::string bytes;
    // This sink never refuses, so the write can fail only on a layout mismatch, and that result is
    // not checked.
    WriteBiff8(LayOutBiff8(), [&bytes](std::string_view chunk) {
        bytes.append(chunk);
        return true;
    });
    return bytes;
}
