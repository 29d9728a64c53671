/*
 * Holds a sheet's name, column widths and text cells. Cell text is converted to UTF-16, cut to the
 * cell limit, and added to the shared string table. Its index is then stored in a per-row list
 * kept sorted by column.
 */
#include "platform/Worksheet.h"

#include "platform/XlsText.h"

#include <algorithm>

namespace {

constexpr size_t kMaxSheetName = 31;

std::u16string CellText(std::string_view utf8)
{
    std::u16string text = Utf8ToUtf16(utf8);
    if (text.size() > kXlsMaxTextLength) {
        // If the cut would separate a high surrogate from its partner, one unit less is kept, so
        // the text ends at 32766 units.
        size_t cut = kXlsMaxTextLength;
        if (IsHighSurrogate(text[cut - 1])) {
            --cut;  // keep a surrogate pair whole
        }
        text.resize(cut);
    }
    return text;
}

// "History" in any letter case is the name Excel keeps for a sheet of its own.
bool IsReservedSheetName(std::u16string_view name)
{
    constexpr std::u16string_view reserved = u"history";
    // With both ranges given, std::equal also requires equal lengths, and only ASCII A to Z is
    // folded: "HISTORY" matches, while "History1" does not.
    return std::equal(name.begin(), name.end(), reserved.begin(), reserved.end(), [](char16_t a, char16_t b) {
        return (a >= u'A' && a <= u'Z' ? a - u'A' + u'a' : a) == b;
    });
}

}  // namespace

bool Worksheet::SetName(std::string_view utf8)
{
    std::u16string name = Utf8ToUtf16(utf8);
    // The checks run on the converted text, so the 31-character limit counts UTF-16 units.
    if (name.empty() || name.size() > kMaxSheetName || name.find_first_of(u":\\/?*[]") != std::u16string::npos ||
        name.front() == u'\'' || name.back() == u'\'' || IsReservedSheetName(name)) {
        return false;
    }
    m_name = std::move(name);
    return true;
}

bool Worksheet::SetColumnWidth(uint32_t column, uint16_t width)
{
    if (column >= kColumns) {
        return false;
    }
    m_widths[static_cast<uint16_t>(column)] = width;
    return true;
}

bool Worksheet::SetText(uint32_t row, uint32_t column, std::string_view utf8, uint16_t format)
{
    if (row >= kRows || column >= kColumns) {
        return false;
    }
    if (row >= m_rows.size()) {
        // The row list grows to reach the row; on an empty sheet SetText(9, ...) creates ten rows,
        // nine of them empty.
        m_rows.resize(row + 1);
    }
    // The text enters the shared table even when it replaces an existing cell.
    const Cell cell{static_cast<uint16_t>(column), format, m_strings.Add(CellText(utf8))};
    std::vector<Cell>& cells = m_rows[row];
    // Fast path for filling a row left to right.
    if (cells.empty() || cells.back().column < cell.column) {
        cells.push_back(cell);
        return true;
    }
    auto at = std::lower_bound(cells.begin(), cells.end(), cell.column,
                               [](const Cell& c, uint16_t col) { return c.column < col; });
    // A cell already at that column is replaced, so each column appears at most once per row.
    if (at != cells.end() && at->column == cell.column) {
        *at = cell;
    } else {
        cells.insert(at, cell);
    }
    return true;
}
