#pragma once
#include "platform/Biff8SharedStrings.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// One worksheet of text cells. Rows 0 to 65535 and columns 0 to 255 exist.
class Worksheet {
public:
    static constexpr uint32_t kRows = 65536;
    static constexpr uint32_t kColumns = 256;
    static constexpr uint16_t kDefaultCellFormat = 15;

    struct Cell {
        uint16_t column;
        uint16_t format;
        uint32_t text;  // index into the shared-string table
    };

    explicit Worksheet(Biff8SharedStrings& strings) : m_strings(strings) {}

    // A name of 1 to 31 characters without : \ / ? * [ ], not beginning or ending with an
    // apostrophe and not "History" in any letter case, as Excel requires; false leaves the
    // name as it was.
    bool SetName(std::string_view utf8);
    const std::u16string& Name() const { return m_name; }

    // Width in 1/256 of a character; false for a column outside the sheet.
    bool SetColumnWidth(uint32_t column, uint16_t width);
    const std::map<uint16_t, uint16_t>& ColumnWidths() const { return m_widths; }

    // Puts a UTF-8 text (cut to the cell's 32767 characters) into a cell with a cell format;
    // false for a cell outside the sheet.
    bool SetText(uint32_t row, uint32_t column, std::string_view utf8, uint16_t format = kDefaultCellFormat);

    // The cells of each row by row index, sorted by column; rows past the last one used are absent.
    const std::vector<std::vector<Cell>>& Rows() const { return m_rows; }

private:
    Biff8SharedStrings& m_strings;
    std::u16string m_name = u"Sheet1";
    std::map<uint16_t, uint16_t> m_widths;
    std::vector<std::vector<Cell>> m_rows;
};
