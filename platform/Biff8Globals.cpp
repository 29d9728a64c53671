#include "platform/Biff8Globals.h"

#include "platform/Biff8Records.h"
#include "platform/Workbook.h"

#include <string>

using namespace biff8;

namespace {

constexpr uint16_t kStyleXfCount = 15;
constexpr uint16_t kChinaCountryCode = 86;

// The number formats that every workbook lists (the built-in currency and accounting
// formats of a Chinese-locale workbook); General and the others are implicit.
const struct {
    uint16_t index;
    const char16_t* code;
} kBuiltInFormats[] = {
    {5, u"\"¥\"#,##0;\"¥\"\\-#,##0"},
    {6, u"\"¥\"#,##0;[Red]\"¥\"\\-#,##0"},
    {7, u"\"¥\"#,##0.00;\"¥\"\\-#,##0.00"},
    {8, u"\"¥\"#,##0.00;[Red]\"¥\"\\-#,##0.00"},
    {42, u"_ \"¥\"* #,##0_ ;_ \"¥\"* \\-#,##0_ ;_ \"¥\"* \"-\"_ ;_ @_ "},
    {41, u"_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "},
    {44, u"_ \"¥\"* #,##0.00_ ;_ \"¥\"* \\-#,##0.00_ ;_ \"¥\"* \"-\"??_ ;_ @_ "},
    {43, u"_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ "},
};

void WriteInterfaceAndAccess(Biff8Stream& out)
{
    WriteU16Record(out, kInterfaceHdr, kCodePageUtf16);
    WriteU16Record(out, kMms, 0);
    out.Record(kInterfaceEnd);

    // The name of the last user who saved the file, padded with spaces to 112 bytes.
    const uint32_t start = out.BeginRecord(kWriteAccess) + 4;
    out.String(u"Tervana");
    out.Bytes(std::string(112 - (out.Position() - start), ' '));
    out.EndRecord();

    WriteU16Record(out, kCodePage, kCodePageUtf16);
    WriteU16Record(out, kDsf, 0);
    WriteU16Record(out, kRrTabId, 1);
}

void WriteProtectionAndWindow(Biff8Stream& out)
{
    WriteU16Record(out, kWindowProtect, 0);
    WriteU16Record(out, kProtect, 0);
    WriteU16Record(out, kPassword, 0);
    WriteU16Record(out, kProt4Rev, 0);
    WriteU16Record(out, kProt4RevPass, 0);

    out.BeginRecord(kWindow1);
    out.U16(0x0168);  // left, top, width and height in twips
    out.U16(0x001E);
    out.U16(0x3A5C);
    out.U16(0x2328);
    out.U16(0x0038);  // horizontal and vertical scroll bars, sheet tabs
    out.U16(0);       // active sheet
    out.U16(0);       // first visible tab
    out.U16(1);       // selected sheets
    out.U16(600);     // tab bar width in 1/1000 of the window
    out.EndRecord();

    WriteU16Record(out, kBackup, 0);
    WriteU16Record(out, kHideObj, 0);
    WriteU16Record(out, kDate1904, 0);
    WriteU16Record(out, kCalcPrecision, 1);
    WriteU16Record(out, kRefreshAll, 0);
    WriteU16Record(out, kBookBool, 0);
}

void WriteFont(Biff8Stream& out, const XlsFont& font)
{
    out.BeginRecord(kFont);
    out.U16(font.height);
    out.U16(static_cast<uint16_t>((font.weight >= 700 ? 0x0001 : 0) | (font.italic ? 0x0002 : 0)));  // bold, italic
    out.U16(font.colorIndex);
    out.U16(font.weight);
    out.U16(font.escapement);
    out.U8(font.underline);
    out.U8(0);  // family: not specified
    out.U8(font.charset);
    out.U8(0);
    out.ShortString(font.name);
    out.EndRecord();
}

// An XF with General number format, general/bottom alignment and no borders or fill.
void WriteXf(Biff8Stream& out, uint16_t font, bool style, uint8_t ownAttributes)
{
    out.BeginRecord(kXf);
    out.U16(font);
    out.U16(0);                                  // number format General
    out.U16(style ? 0xFFF5 : 0x0001);            // locked; a style has no parent, a cell format has style 0
    out.U8(0x20);                                // horizontal general, vertical bottom
    out.U8(0);                                   // no rotation
    out.U8(0);                                   // no indent, no shrink, reading order by context
    out.U8(ownAttributes);
    out.U32(0);                                  // no borders
    out.U32(0);                                  // no border colours, no fill pattern
    out.U16(0x20C0);                             // pattern colours: system foreground and background
    out.EndRecord();
}

void WriteFormatting(Biff8Stream& out, const Workbook& workbook)
{
    for (const XlsFont& font : workbook.Fonts()) {
        WriteFont(out, font);
    }
    for (const auto& format : kBuiltInFormats) {
        out.BeginRecord(kFormat);
        out.U16(format.index);
        out.String(format.code);
        out.EndRecord();
    }
    // In a style XF a set bit marks an attribute the style leaves alone; in a cell XF it marks
    // an attribute the cell format sets itself rather than taking from its style.
    constexpr uint8_t kAllAttributes = 0xFC;
    WriteXf(out, 0, true, 0);
    for (uint16_t i = 1; i < kStyleXfCount; ++i) {
        WriteXf(out, 0, true, kAllAttributes & ~0x08);  // the row and column level styles carry only a font
    }
    WriteXf(out, 0, false, 0);
    for (uint16_t font : workbook.CellFormatFonts()) {
        WriteXf(out, font, false, kAllAttributes);
    }

    out.BeginRecord(kStyle);
    out.U16(0x8000);  // built-in style on XF 0
    out.U8(0);        // Normal
    out.U8(0xFF);
    out.EndRecord();
}

void WriteBoundSheet(Biff8Stream& out, const Worksheet& sheet, uint32_t sheetStart)
{
    out.BeginRecord(kBoundSheet);
    out.U32(sheetStart);
    out.U8(0);  // visible
    out.U8(0);  // worksheet
    out.ShortString(sheet.Name());
    out.EndRecord();
}

uint32_t CellCount(const Worksheet& sheet)
{
    uint32_t count = 0;
    for (const auto& row : sheet.Rows()) {
        count += static_cast<uint32_t>(row.size());
    }
    return count;
}

}  // namespace

void WriteBiff8Globals(const Workbook& workbook, Biff8Stream& out, uint32_t sheetStart)
{
    WriteBof(out, kGlobalsSubstream);
    WriteInterfaceAndAccess(out);
    WriteProtectionAndWindow(out);
    WriteFormatting(out, workbook);
    WriteU16Record(out, kUsesElfs, 0);
    WriteBoundSheet(out, workbook.Sheet(), sheetStart);

    out.BeginRecord(kCountry);
    out.U16(kChinaCountryCode);
    out.U16(kChinaCountryCode);
    out.EndRecord();

    workbook.Strings().Write(out, CellCount(workbook.Sheet()));
    out.Record(kEof);
}
