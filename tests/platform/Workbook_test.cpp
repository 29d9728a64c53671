#include "platform/Workbook.h"
#include "platform/XlsFile.h"

#include "TempDir.h"
#include "XlsReadBack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

uint16_t U16At(const std::string& s, size_t at)
{
    return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

uint32_t U32At(const std::string& s, size_t at)
{
    return U16At(s, at) | static_cast<uint32_t>(U16At(s, at + 2)) << 16;
}

// Record types by stream position.
std::map<uint32_t, uint16_t> RecordsOf(const std::string& stream)
{
    std::map<uint32_t, uint16_t> records;
    for (size_t at = 0; at + 4 <= stream.size(); at += 4 + U16At(stream, at + 2)) {
        records[static_cast<uint32_t>(at)] = U16At(stream, at);
    }
    return records;
}

}  // namespace

// Long texts of both encodings overflow SST into many CONTINUE records, split in the middle
// of strings, and come back intact.
TEST(Workbook, SharedStringsSplitAcrossContinueRecordsReadBack)
{
    Workbook workbook;
    Worksheet& sheet = workbook.Sheet();
    std::map<std::pair<int, int>, std::string> expected;
    for (int i = 0; i < 3000; ++i) {
        std::string text = std::to_string(i) + ":";
        const std::string piece = i % 3 == 0 ? "温度" : i % 3 == 1 ? "abc\xC3\xA9" : "x😀";
        while (text.size() < static_cast<size_t>(40 + i % 377)) {
            text += piece;
        }
        expected[{i / 3, i % 3}] = text;
    }
    expected[{1000, 0}] = "";
    expected[{1000, 1}] = std::string(20000, 'L');       // longer than a record
    expected[{1000, 2}] = std::string(30000, '\x41') + "测";  // UTF-16 across three records
    for (const auto& [cell, text] : expected) {
        ASSERT_TRUE(sheet.SetText(cell.first, cell.second, text));
    }
    TempDir dir;
    ASSERT_TRUE(WriteXlsFile(workbook, dir.File("sst.xls")));

    const XlsReadBack book = ReadXls(dir.File("sst.xls"));
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.cells.size(), expected.size());
    for (const auto& [cell, text] : expected) {
        const XlsCell* got = book.Cell(cell.first, cell.second);
        ASSERT_NE(got, nullptr) << cell.first << "," << cell.second;
        EXPECT_EQ(got->text, text) << cell.first << "," << cell.second;
    }
}

// A string whose first character lies outside the BMP, where the record has room for its
// header and one UTF-16 unit only: the pair starts in the next record, so a strict reader
// decodes every piece.
TEST(Workbook, ASurrogatePairIsNeverSplitAtAStringsStart)
{
    Workbook workbook;
    Worksheet& sheet = workbook.Sheet();
    // SST's counts (8 bytes) and this string (3 + 8208) leave 5 of the record's 8224 bytes.
    ASSERT_TRUE(sheet.SetText(0, 0, std::string(8208, 'a')));
    ASSERT_TRUE(sheet.SetText(0, 1, "😀x"));
    TempDir dir;
    ASSERT_TRUE(WriteXlsFile(workbook, dir.File("pair.xls")));
    const XlsReadBack book = ReadXls(dir.File("pair.xls"));
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.Cell(0, 1)->text, "😀x");
}

TEST(Workbook, CellsAndNamesOutsideTheLimitsAreRefused)
{
    Workbook workbook;
    Worksheet& sheet = workbook.Sheet();
    EXPECT_FALSE(sheet.SetText(65536, 0, "x"));
    EXPECT_FALSE(sheet.SetText(0, 256, "x"));
    EXPECT_FALSE(sheet.SetColumnWidth(256, 1000));
    EXPECT_TRUE(sheet.SetText(65535, 255, "x"));

    for (const char* bad : {"", "a/b", "a[1]", "what?", "c:d", "32 characters are one too many..", "'quoted",
                            "quoted'", "'", "History", "HISTORY", "history"}) {
        EXPECT_FALSE(sheet.SetName(bad)) << bad;
    }
    EXPECT_EQ(sheet.Name(), u"Sheet1");
    for (const char* good : {"It's", "History 2", "历史报警"}) {
        EXPECT_TRUE(sheet.SetName(good)) << good;
    }
    EXPECT_EQ(sheet.Name(), u"历史报警");
}

TEST(Workbook, OverlongTextIsCutAndRewrittenCellReplaced)
{
    Workbook workbook;
    Worksheet& sheet = workbook.Sheet();
    sheet.SetText(0, 0, std::string(40000, 'a'));
    sheet.SetText(0, 1, "first");
    sheet.SetText(0, 1, "second");
    TempDir dir;
    ASSERT_TRUE(WriteXlsFile(workbook, dir.File("cut.xls")));
    const XlsReadBack book = ReadXls(dir.File("cut.xls"));
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.Cell(0, 0)->text, std::string(32767, 'a'));
    EXPECT_EQ(book.Cell(0, 1)->text, "second");
}

// Spreadsheet programs find rows through INDEX and DBCELL; xlrd ignores both, so their
// offsets are checked here on sparse rows that leave blocks of 32 rows empty.
TEST(Workbook, RowIndexPointsAtEveryRowBlock)
{
    Workbook workbook;
    Worksheet& sheet = workbook.Sheet();
    const std::vector<uint32_t> usedRows = {3, 4, 31, 32, 200, 201, 202, 65535};
    for (uint32_t row : usedRows) {
        sheet.SetText(row, 2, "r" + std::to_string(row));
        sheet.SetText(row, 5, "s");
    }
    const std::string stream = workbook.ToBiff8();
    const auto records = RecordsOf(stream);

    uint32_t index = 0;
    for (const auto& [at, type] : records) {
        if (type == 0x020B) {
            index = at;
        }
    }
    ASSERT_NE(index, 0u);
    EXPECT_EQ(U32At(stream, index + 8), 3u);        // first used row
    EXPECT_EQ(U32At(stream, index + 12), 65536u);   // one past the last
    EXPECT_EQ(records.at(U32At(stream, index + 16)), 0x0055);  // DEFCOLWIDTH
    const size_t blocks = (U16At(stream, index + 2) - 16) / 4;
    ASSERT_EQ(blocks, 4u);  // rows 0-31, 32-63, 192-223, 65504-65535

    std::vector<uint32_t> rowsFound;
    for (size_t b = 0; b < blocks; ++b) {
        const uint32_t dbCell = U32At(stream, index + 20 + 4 * b);
        ASSERT_EQ(records.at(dbCell), 0x00D7);
        const uint32_t firstRow = dbCell - U32At(stream, dbCell + 4);
        ASSERT_EQ(records.at(firstRow), 0x0208);
        uint32_t cell = firstRow + 20;
        for (size_t k = 0; 4 + 2 * k < U16At(stream, dbCell + 2); ++k) {
            cell += U16At(stream, dbCell + 8 + 2 * k);
            ASSERT_EQ(records.at(cell), 0x00FD);  // LABELSST
            EXPECT_EQ(U16At(stream, cell + 6), 2);  // the first cell of its row
            rowsFound.push_back(U16At(stream, cell + 4));
        }
    }
    EXPECT_EQ(rowsFound, usedRows);
}

// A full sheet's stream reaches the sink in chunks of a few hundred KB, each ending at a
// record's end, never as one piece; a layout the workbook has outgrown is refused.
TEST(Workbook, StreamIsHandedOnInBoundedChunksOfWholeRecords)
{
    Workbook workbook;
    Worksheet& sheet = workbook.Sheet();
    for (uint32_t row = 0; row < Worksheet::kRows; ++row) {
        sheet.SetText(row, 0, "2024-03-05 08:00:" + std::to_string(row));
        sheet.SetText(row, 1, std::to_string(row % 1000));
    }
    const Biff8Layout layout = workbook.LayOutBiff8();
    std::string stream;
    std::vector<uint32_t> chunkEnds;
    size_t largest = 0;
    ASSERT_TRUE(workbook.WriteBiff8(layout, [&](std::string_view chunk) {
        largest = std::max(largest, chunk.size());
        stream.append(chunk);
        chunkEnds.push_back(static_cast<uint32_t>(stream.size()));
        return true;
    }));
    EXPECT_EQ(stream.size(), layout.size);
    EXPECT_GT(layout.size, 4 * Biff8Stream::kChunkSize);
    EXPECT_LE(largest, Biff8Stream::kChunkSize + 4 + Biff8Stream::kMaxRecordData);
    const auto records = RecordsOf(stream);
    chunkEnds.pop_back();
    for (uint32_t end : chunkEnds) {
        EXPECT_TRUE(records.contains(end)) << end;
    }
    EXPECT_EQ(stream, workbook.ToBiff8());

    sheet.SetText(0, 2, "one cell more");
    EXPECT_FALSE(workbook.WriteBiff8(layout, [](std::string_view) { return true; }));
}
