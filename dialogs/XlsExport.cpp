/*
 * Writes history data to .xls files through a workbook held in memory. Each export sets column
 * widths, names its sheet, fills cells row by row up to the sheet's row limit, and hands the
 * workbook to WriteXlsFile, returning 1 or 0 as that succeeds. The table export also polls a
 * cancel check; the list export adds a bold heading row and widths the caller gives.
 */
#include "dialogs/XlsExport.h"

#include "platform/Workbook.h"
#include "platform/XlsFile.h"

#include <algorithm>

namespace {

constexpr uint16_t kTableColumnWidths[] = {6000, 6000, 3000};
constexpr uint16_t kListPresetWidths[] = {1500, 5200, 1500, 4500, 1500};
// Row 0 is always checked, so a cancel that is already set writes nothing.
constexpr size_t kRowsBetweenCancelChecks = 4096;

XlsFont HeadingFont()
{
    XlsFont font;
    font.name = u"Arial";
    // Heights are in twentieths of a point, so 200 is 10 pt; weight 700 is bold.
    font.height = 200;
    font.weight = 700;
    font.colorIndex = 4;  // blue in the built-in colour table
    return font;
}

}  // namespace

int ExportTableToXls(std::span<const XlsTableRow> rows, const std::string& path, const std::string& sheetName,
                     const XlsCancelCheck& cancel)
{
    Workbook workbook;
    Worksheet& sheet = workbook.Sheet();
    // Columns 0 and 1 always; the series column only when a row names its series.
    size_t columns = 2;
    for (const XlsTableRow& row : rows) {
        // Capped at the 3 preset widths, so kTableColumnWidths is never read past its end; cells
        // beyond column 2 are still written, only without a set width.
        columns = std::max(columns, std::min(row.size(), std::size(kTableColumnWidths)));
    }
    for (uint32_t column = 0; column < columns; ++column) {
        sheet.SetColumnWidth(column, kTableColumnWidths[column]);
    }
    // A name the sheet refuses ends the export before any cell is set.
    if (!sheet.SetName(sheetName)) {
        return 0;
    }
    const size_t written = std::min(rows.size(), kXlsTableMaxRows);
    for (size_t r = 0; r < written; ++r) {
        if (r % kRowsBetweenCancelChecks == 0 && cancel && cancel()) {
            return 0;
        }
        for (size_t column = 0; column < rows[r].size(); ++column) {
            sheet.SetText(static_cast<uint32_t>(r), static_cast<uint32_t>(column), rows[r][column]);
        }
    }
    // cancel goes on to the writer, so a long write can still be given up.
    return WriteXlsFile(workbook, path, nullptr, cancel) ? 1 : 0;
}

int ExportListToXls(const XlsListContent& list, const std::string& path, const std::string& sheetName,
                    std::span<const int32_t> widths)
{
    Workbook workbook;
    Worksheet& sheet = workbook.Sheet();
    // Preset widths come first; heading columns that the caller gives a width for override them
    // below.
    for (uint32_t column = 0; column < std::size(kListPresetWidths); ++column) {
        sheet.SetColumnWidth(column, kListPresetWidths[column]);
    }
    if (!sheet.SetName(sheetName)) {
        return 0;
    }
    const uint16_t headingFont = workbook.AddFont(HeadingFont());
    // Columns past the sheet's limit are dropped, for headings and items alike.
    const size_t columns = std::min<size_t>(list.headings.size(), Worksheet::kColumns);
    if (columns > 0) {
        const uint16_t headingFormat = workbook.AddCellFormat(headingFont);
        for (uint32_t i = 0; i < columns; ++i) {
            sheet.SetText(0, i, list.headings[i], headingFormat);
            if (i < widths.size()) {
                // Only the low 16 bits are kept: 70000 (0x11170) becomes 4464.
                sheet.SetColumnWidth(i, static_cast<uint16_t>(widths[i] & 0xFFFF));
            }
        }
    }
    const size_t items = std::min(list.items.size(), kXlsListMaxItems);
    for (size_t k = 0; k < items; ++k) {
        const std::vector<std::string>& texts = list.items[k];
        for (uint32_t i = 0; i < columns && i < texts.size(); ++i) {
            // k + 1 skips the heading row; with no headings, columns is 0 and no item cell is
            // written.
            sheet.SetText(static_cast<uint32_t>(k + 1), i, texts[i]);
        }
    }
    return WriteXlsFile(workbook, path) ? 1 : 0;
}
