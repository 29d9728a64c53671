#pragma once
#include "platform/Worksheet.h"
#include "platform/XlsFile.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// The .xls exports of the history dialogs. Texts are UTF-8. Each returns 1 when the file was
// written and 0 when it could not be (the user's previous file at `path` is then untouched).
// A sheet holds at most 65,536 rows; rows past that are dropped and the export still succeeds.
// Callers build no more rows than these:
constexpr size_t kXlsTableMaxRows = Worksheet::kRows;
constexpr size_t kXlsListMaxItems = Worksheet::kRows - 1;  // row 0 holds the headings

// One row of the history-curve export: time and value, and the series of the value when the
// export holds several.
using XlsTableRow = std::vector<std::string>;

// Row r of `rows` goes to sheet row r from column 0 (columns 0 and 1 each 6000 wide, a column 2
// 3000 when a row holds one); no heading row. `cancel` (may be empty) is asked every few thousand
// rows and while the file is written; a true answer ends the export with 0 and nothing written.
int ExportTableToXls(std::span<const XlsTableRow> rows, const std::string& path, const std::string& sheetName,
                     const XlsCancelCheck& cancel = {});

// The content of a report list: its column headings and, for each item, one text per column.
struct XlsListContent {
    std::vector<std::string> headings;
    std::vector<std::vector<std::string>> items;
};

// Row 0 holds the headings in bold blue Arial; item k goes to row k + 1. Columns 0 to 4 are
// first 1500, 5200, 1500, 4500 and 1500 wide; then heading column i takes the low 16 bits of
// widths[i] where the caller gives one.
int ExportListToXls(const XlsListContent& list, const std::string& path, const std::string& sheetName,
                    std::span<const int32_t> widths);
