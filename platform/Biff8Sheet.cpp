#include "platform/Biff8Sheet.h"

#include "platform/Biff8Records.h"
#include "platform/Worksheet.h"

#include <algorithm>
#include <iterator>
#include <vector>

using namespace biff8;

namespace {

constexpr uint32_t kRowsPerBlock = 32;
constexpr uint32_t kRowRecordSize = 20;
constexpr uint16_t kDefaultColumnWidthChars = 8;

struct UsedRange {
    uint32_t firstRow = 0;
    uint32_t endRow = 0;  // one past the last row with a cell
    uint16_t firstColumn = 0;
    uint16_t endColumn = 0;
    bool empty = true;
};

UsedRange FindUsedRange(const Worksheet& sheet)
{
    UsedRange range;
    const auto& rows = sheet.Rows();
    for (uint32_t r = 0; r < rows.size(); ++r) {
        if (rows[r].empty()) {
            continue;
        }
        const uint16_t first = rows[r].front().column;
        const auto end = static_cast<uint16_t>(rows[r].back().column + 1);
        if (range.empty) {
            range = {r, r + 1, first, end, false};
        } else {
            range.endRow = r + 1;
            range.firstColumn = std::min(range.firstColumn, first);
            range.endColumn = std::max(range.endColumn, end);
        }
    }
    return range;
}

// The first row of every block of 32 rows that holds a cell.
std::vector<uint32_t> FindBlocks(const Worksheet& sheet)
{
    std::vector<uint32_t> blocks;
    const auto& rows = sheet.Rows();
    for (uint32_t r = 0; r < rows.size(); ++r) {
        const uint32_t block = r - r % kRowsPerBlock;
        if (!rows[r].empty() && (blocks.empty() || blocks.back() != block)) {
            blocks.push_back(block);
        }
    }
    return blocks;
}

// INDEX: the DEFCOLWIDTH position, then one DBCELL position a block, as `known` has them.
void WriteIndex(Biff8Stream& out, const UsedRange& range, size_t blocks, const Biff8Layout& known)
{
    const bool positionsKnown = known.dbCells.size() == blocks;
    out.BeginRecord(kIndex);
    out.U32(0);
    out.U32(range.firstRow);
    out.U32(range.endRow);
    out.U32(positionsKnown ? known.defColWidth : 0);
    for (size_t b = 0; b < blocks; ++b) {
        out.U32(positionsKnown ? known.dbCells[b] : 0);
    }
    out.EndRecord();
}

void WriteCalculationAndPrintSettings(Biff8Stream& out)
{
    WriteU16Record(out, kCalcMode, 1);
    WriteU16Record(out, kCalcCount, 100);
    WriteU16Record(out, kRefMode, 1);
    WriteU16Record(out, kIteration, 0);
    out.BeginRecord(kDelta);
    out.F64(0.001);
    out.EndRecord();
    WriteU16Record(out, kSaveRecalc, 1);
    WriteU16Record(out, kPrintHeaders, 0);
    WriteU16Record(out, kPrintGridlines, 0);
    WriteU16Record(out, kGridSet, 1);
    out.BeginRecord(kGuts);
    out.Zeros(8);
    out.EndRecord();
    out.BeginRecord(kDefaultRowHeight);
    out.U16(0);
    out.U16(kDefaultRowHeightTwips);
    out.EndRecord();
    WriteU16Record(out, kWsBool, 0x04C1);  // show outline symbols, summary rows below and columns right

    out.Record(kHeader);
    out.Record(kFooter);
    WriteU16Record(out, kHCenter, 0);
    WriteU16Record(out, kVCenter, 0);
    out.BeginRecord(kSetup);
    out.U16(9);    // A4
    out.U16(100);  // scale
    out.U16(1);    // first page number
    out.U16(1);    // fit to one page wide
    out.U16(1);    // and one page high
    out.U16(0x0006);  // portrait; printer settings not stored
    out.U16(600);  // resolution
    out.U16(600);
    out.F64(0.5);  // header and footer margins in inches
    out.F64(0.5);
    out.U16(1);    // copies
    out.EndRecord();
}

// COLINFO records, one per run of neighbouring columns of the same width.
void WriteColumnWidths(Biff8Stream& out, const Worksheet& sheet)
{
    const auto& widths = sheet.ColumnWidths();
    for (auto it = widths.begin(); it != widths.end();) {
        auto last = it;
        for (auto next = std::next(it); next != widths.end() && next->first == last->first + 1 &&
                                        next->second == it->second;
             ++next) {
            last = next;
        }
        out.BeginRecord(kColInfo);
        out.U16(it->first);
        out.U16(last->first);
        out.U16(it->second);
        out.U16(Worksheet::kDefaultCellFormat);
        out.U16(0x0002);  // width set by the user
        out.U16(0);
        out.EndRecord();
        it = std::next(last);
    }
}

void WriteDimensions(Biff8Stream& out, const UsedRange& range)
{
    out.BeginRecord(kDimensions);
    out.U32(range.firstRow);
    out.U32(range.endRow);
    out.U16(range.firstColumn);
    out.U16(range.endColumn);
    out.U16(0);
    out.EndRecord();
}

void WriteRowRecord(Biff8Stream& out, uint32_t row, const std::vector<Worksheet::Cell>& cells)
{
    out.BeginRecord(kRow);
    out.U16(static_cast<uint16_t>(row));
    out.U16(cells.front().column);
    out.U16(static_cast<uint16_t>(cells.back().column + 1));
    out.U16(kDefaultRowHeightTwips);
    out.U16(0);
    out.U16(0);
    out.U16(0x0100);
    out.U16(Worksheet::kDefaultCellFormat);
    out.EndRecord();
}

// One block of up to 32 rows: its ROW records, its cells, and the DBCELL that locates them.
// Returns the DBCELL's position.
uint32_t WriteRowBlock(Biff8Stream& out, const Worksheet& sheet, uint32_t begin, uint32_t end)
{
    const auto& rows = sheet.Rows();
    const uint32_t firstRowRecord = out.Position();
    for (uint32_t r = begin; r < end; ++r) {
        if (!rows[r].empty()) {
            WriteRowRecord(out, r, rows[r]);
        }
    }
    std::vector<uint32_t> firstCells;
    for (uint32_t r = begin; r < end; ++r) {
        if (rows[r].empty()) {
            continue;
        }
        firstCells.push_back(out.Position());
        for (const Worksheet::Cell& cell : rows[r]) {
            out.BeginRecord(kLabelSst);
            out.U16(static_cast<uint16_t>(r));
            out.U16(cell.column);
            out.U16(cell.format);
            out.U32(cell.text);
            out.EndRecord();
        }
    }
    const uint32_t dbCell = out.BeginRecord(kDbCell);
    out.U32(dbCell - firstRowRecord);
    uint32_t from = firstRowRecord + kRowRecordSize;
    for (uint32_t cellPosition : firstCells) {
        out.U16(static_cast<uint16_t>(cellPosition - from));
        from = cellPosition;
    }
    out.EndRecord();
    return dbCell;
}

void WriteWindow(Biff8Stream& out)
{
    out.BeginRecord(kWindow2);
    out.U16(0x06B6);  // grid, headings, zeros, default grid colour, outline symbols; selected and shown
    out.U16(0);       // top row
    out.U16(0);       // left column
    out.U16(64);      // grid colour: the system's window text colour
    out.U16(0);
    out.U16(0);       // zoom of page break preview: default
    out.U16(0);       // zoom of normal view: default
    out.U32(0);
    out.EndRecord();
}

}  // namespace

void WriteBiff8Sheet(const Worksheet& sheet, Biff8Stream& out, const Biff8Layout& known, Biff8Layout& found)
{
    const UsedRange range = FindUsedRange(sheet);
    const std::vector<uint32_t> blocks = FindBlocks(sheet);

    WriteBof(out, kWorksheetSubstream);
    WriteIndex(out, range, blocks.size(), known);
    WriteCalculationAndPrintSettings(out);

    found.defColWidth = out.BeginRecord(kDefColWidth);
    out.U16(kDefaultColumnWidthChars);
    out.EndRecord();
    WriteColumnWidths(out, sheet);
    WriteDimensions(out, range);

    found.dbCells.clear();
    found.dbCells.reserve(blocks.size());
    for (const uint32_t block : blocks) {
        const uint32_t end = std::min<uint32_t>(block + kRowsPerBlock, range.endRow);
        found.dbCells.push_back(WriteRowBlock(out, sheet, block, end));
    }

    WriteWindow(out);
    out.Record(kEof);
}
