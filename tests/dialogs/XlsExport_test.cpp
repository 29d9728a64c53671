/*
 * Exports two-column tables and headed lists to .xls files, then reads each file back through
 * ReadXls and RunXlsReader. The read-back checks the sheet name, cell texts, fonts and column
 * widths. It also checks the sheet's limits of 65,536 rows and 256 columns, and that a new export
 * replaces the old file. Cancelled or failed exports must return 0 and leave the previous file
 * untouched with no temporary file beside it. AlarmList, FilesIn and ExpectDataFont are shared by
 * the tests below.
 */
#include "dialogs/XlsExport.h"

#include "platform/AtomicFile.h"

#include "TempDir.h"
#include "XlsReadBack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

namespace {

// Covers only the first five of the alarm list's seven columns. Later checks expect width entries
// for columns 0 to 4 alone.
const int32_t kAlarmWidths[] = {1500, 5200, 1500, 4500, 1500};

XlsListContent AlarmList()
{
    return {{"序号", "时间", "站号", "设备", "通道", "类型", "PV"},
            {{"1", "2024-03-05 08:00:01", "1", "2", "3", "上限报警", "85.20"},
             {"2", "2024-03-05 08:00:02", "1", "2", "4", "下限报警", "-3.50"}}};
}

// Lists only names directly in the folder, in the iterator's unspecified order. The callers
// compare single-name lists or a count, so order does not matter.
std::vector<std::string> FilesIn(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

// A failed ASSERT here returns from this helper only, not from the calling test. formats.at throws
// if the cell's format index is not in the table.
void ExpectDataFont(const XlsReadBack& book, const XlsCell* cell)
{
    ASSERT_NE(cell, nullptr);
    // Data cells, unlike headings, use 宋体 at the same height but normal weight (400 against 700).
    const XlsCellFormat& f = book.formats.at(cell->format);
    EXPECT_EQ(f.font, "宋体");
    EXPECT_EQ(f.height, 200);
    EXPECT_EQ(f.weight, 400);
}

}  // namespace

TEST(ExportTableToXls, WritesTimeAndValueRowsUnderTheSheetName)
{
    const std::vector<XlsTableRow> rows = {
        {"2024-03-05 08:00:00", "25.10"}, {"2024-03-05 08:00:01", "-0.50"}, {"2024-03-05 08:00:02", "100.00"}};
    TempDir dir;
    ASSERT_EQ(ExportTableToXls(rows, dir.File("curve.xls"), "历史趋势"), 1);

    const XlsReadBack book = ReadXls(dir.File("curve.xls"));
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.sheets, 1);
    EXPECT_EQ(book.sheetName, "历史趋势");
    EXPECT_EQ(book.rows, 3);
    EXPECT_EQ(book.cells.size(), 6u);
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(book.Cell(r, 0)->text, rows[r][0]);
        EXPECT_EQ(book.Cell(r, 1)->text, rows[r][1]);
    }
    ExpectDataFont(book, book.Cell(2, 1));
    // A table export gives both of its columns the width 6000, whatever the contents.
    EXPECT_EQ(book.widths, (std::map<int, int>{{0, 6000}, {1, 6000}}));
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"curve.xls"});  // no temporary file left
}

TEST(ExportTableToXls, EmptyTableGivesAnEmptySheetInASmallFile)
{
    TempDir dir;
    ASSERT_EQ(ExportTableToXls({}, dir.File("empty.xls"), "历史趋势"), 1);
    // An empty table still gives a readable workbook with one named sheet, kept under 4 KB.
    EXPECT_LT(std::filesystem::file_size(dir.File("empty.xls")), 4096u);

    const XlsReadBack book = ReadXls(dir.File("empty.xls"));
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.sheets, 1);
    EXPECT_EQ(book.sheetName, "历史趋势");
    EXPECT_EQ(book.rows, 0);
    std::string output;
    EXPECT_TRUE(RunXlsReader("stream '" + dir.File("empty.xls") + "' '" + dir.File("w.bin") + "'", output)) << output;
}

// The one large case: 70,000 distinct rows fill the sheet to its last row (the rest are
// dropped), the shared strings run through many CONTINUE records and the file needs DIFAT.
TEST(ExportTableToXls, RowsPastTheSheetsLastRowAreDropped)
{
    // Rows are distinct so each string is stored separately, making the shared-string table large.
    std::vector<XlsTableRow> rows(70000);
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r] = {"2024-03-05 时间 " + std::to_string(r) + " 设备通道温度记录", std::to_string(r) + ".25 摄氏度 PV"};
    }
    TempDir dir;
    const std::string path = dir.File("big.xls");
    ASSERT_EQ(ExportTableToXls(rows, path, "历史趋势"), 1);

    std::string file;
    ASSERT_TRUE(ReadWholeFile(path, file));
    EXPECT_GT(file.size(), 7u * 1024 * 1024);
    uint32_t difatSectors = 0;
    // Reads the 32-bit value at 0x48 in host byte order into difatSectors. Nonzero means the file
    // needed DIFAT.
    std::memcpy(&difatSectors, file.data() + 0x48, 4);
    EXPECT_GT(difatSectors, 0u);
    std::string output;
    EXPECT_TRUE(RunXlsReader("stream '" + path + "' '" + dir.File("w.bin") + "'", output)) << output;

    const XlsReadBack book = ReadXls(path);
    ASSERT_TRUE(book.ok) << book.output.substr(0, 2000);
    // Of the 70,000 rows, the first 65,536 are kept and the 4,464 after them are dropped.
    EXPECT_EQ(book.rows, 65536);
    ASSERT_EQ(book.cells.size(), 2u * 65536);
    for (int r = 0; r < 65536; ++r) {
        // ASSERT stops at the first wrong row, so one fault does not print up to 131,072 failures.
        ASSERT_EQ(book.Cell(r, 0)->text, rows[r][0]) << r;
        ASSERT_EQ(book.Cell(r, 1)->text, rows[r][1]) << r;
    }
}

TEST(ExportListToXls, WritesBoldBlueHeadingsAboveTheItems)
{
    TempDir dir;
    const XlsListContent list = AlarmList();
    ASSERT_EQ(ExportListToXls(list, dir.File("alarm.xls"), "历史报警", kAlarmWidths), 1);

    const XlsReadBack book = ReadXls(dir.File("alarm.xls"));
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.sheets, 1);
    EXPECT_EQ(book.sheetName, "历史报警");
    EXPECT_EQ(book.rows, 3);
    EXPECT_EQ(book.columns, 7);
    for (int i = 0; i < 7; ++i) {
        const XlsCell* heading = book.Cell(0, i);
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(heading->text, list.headings[i]);
        const XlsCellFormat& f = book.formats.at(heading->format);
        EXPECT_EQ(f.font, "Arial");
        EXPECT_EQ(f.height, 200);
        EXPECT_EQ(f.weight, 700);
        EXPECT_EQ(f.colorIndex, 4);
        // The three values are summed so one check covers all of them.
        EXPECT_EQ(f.italic + f.underline + f.escapement, 0);
        EXPECT_EQ(f.numberFormat, 0);       // General
        EXPECT_EQ(f.horizontalAlign, 0);    // general
        EXPECT_EQ(f.verticalAlign, 2);      // bottom
        EXPECT_EQ(f.rotation + f.borders + f.fill, 0);
        // Each column's items are checked inside the heading loop, one row per item.
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(book.Cell(k + 1, i)->text, list.items[k][i]);
        }
    }
    ExpectDataFont(book, book.Cell(2, 6));
    EXPECT_EQ(book.widths, (std::map<int, int>{{0, 1500}, {1, 5200}, {2, 1500}, {3, 4500}, {4, 1500}}));
}

TEST(ExportListToXls, CallerWidthsFollowThePresetsUsingTheirLow16Bits)
{
    TempDir dir;
    // 0x10000 + 3000 is 68,536, whose low 16 bits give 3000. Column 6 gets 2500 from this array
    // even though the preset list has only five entries.
    const int32_t widths[] = {1500, 6000, 1500, 4500, 1500, 0x10000 + 3000, 2500};
    ASSERT_EQ(ExportListToXls(AlarmList(), dir.File("w.xls"), "历史报警", widths), 1);
    const XlsReadBack book = ReadXls(dir.File("w.xls"));
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.widths,
              (std::map<int, int>{{0, 1500}, {1, 6000}, {2, 1500}, {3, 4500}, {4, 1500}, {5, 3000}, {6, 2500}}));
}

TEST(ExportListToXls, HeadingsWithoutItemsGiveOnlyTheHeadingRow)
{
    TempDir dir;
    XlsListContent list = AlarmList();
    // With no items, only the seven heading cells remain in one row.
    list.items.clear();
    ASSERT_EQ(ExportListToXls(list, dir.File("h.xls"), "历史报警", kAlarmWidths), 1);
    const XlsReadBack book = ReadXls(dir.File("h.xls"));
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.rows, 1);
    EXPECT_EQ(book.cells.size(), 7u);
}

TEST(ExportListToXls, ColumnsPastTheSheetsLastColumnAreDropped)
{
    XlsListContent list;
    list.items.resize(1);
    // 300 columns are written, but 256 are expected back: 2 rows of 256 give 512 cells, and "v255"
    // is the last item kept.
    for (int i = 0; i < 300; ++i) {
        list.headings.push_back("h" + std::to_string(i));
        list.items[0].push_back("v" + std::to_string(i));
    }
    TempDir dir;
    ASSERT_EQ(ExportListToXls(list, dir.File("wide.xls"), "历史报警", kAlarmWidths), 1);
    const XlsReadBack book = ReadXls(dir.File("wide.xls"));
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.columns, 256);
    EXPECT_EQ(book.cells.size(), 512u);
    EXPECT_EQ(book.Cell(1, 255)->text, "v255");
}

TEST(XlsExport, SecondExportToTheSamePathReplacesTheFirst)
{
    TempDir dir;
    const std::string path = dir.File("same.xls");
    ASSERT_EQ(ExportListToXls(AlarmList(), path, "历史报警", kAlarmWidths), 1);
    const std::vector<XlsTableRow> rows = {{"a", "b"}};
    // The second export has a different kind, sheet name and size, so its read-back proves nothing
    // of the first file remains.
    ASSERT_EQ(ExportTableToXls(rows, path, "历史趋势"), 1);
    const XlsReadBack book = ReadXls(path);
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.sheetName, "历史趋势");
    EXPECT_EQ(book.cells.size(), 2u);
}

// A cancelled export reports 0, leaves the file that was at the path as it was and no other.
TEST(XlsExport, CancelledExportLeavesNothingOnDisk)
{
    TempDir dir;
    const std::string path = dir.File("keep.xls");
    // The old content is plain text, not a workbook, so any change to it is seen.
    ASSERT_TRUE(WriteFileAtomically(path, "previous"));
    const std::vector<XlsTableRow> rows(65536, XlsTableRow{"2024-03-05 08:00:01", "25.00"});
    const auto cancel = [] { return true; };
    EXPECT_EQ(ExportTableToXls(rows, path, "历史趋势", cancel), 0);
    // Cancelling to a path with no file must not create one either.
    EXPECT_EQ(ExportTableToXls({}, dir.File("new.xls"), "历史趋势", cancel), 0);
    std::string content;
    ASSERT_TRUE(ReadWholeFile(path, content));
    EXPECT_EQ(content, "previous");
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"keep.xls"});
}

// The export asks whether to stop once per 4,096 rows, before the file is built, after each
// 256 KB written and once the file is flushed; a "stop" at any of these asks ends the work
// there, reports 0 and leaves only the previous file.
TEST(XlsExport, EveryCancelCheckStopsTheExportAndLeavesNothingOnDisk)
{
    TempDir dir;
    const std::vector<XlsTableRow> rows(65536, XlsTableRow{"2024-03-05 08:00:01", "25.00"});
    int asks = 0;
    // The first pass never stops, so it counts every ask an uncancelled export of 65,536 rows
    // makes.
    ASSERT_EQ(ExportTableToXls(rows, dir.File("full.xls"), "历史趋势", [&asks] { ++asks; return false; }), 1);
    const auto fileSize = std::filesystem::file_size(dir.File("full.xls"));
    // Removed so the folder later holds only keep.xls.
    std::filesystem::remove(dir.File("full.xls"));
    const int rowAsks = 65536 / 4096;
    // Rounds up to whole 256 KB chunks. For example, a 600 KB file (614,400 bytes) gives (614,400
    // + 262,143) / 262,144 = 3 chunk asks.
    const auto chunkAsks = static_cast<int>((fileSize + 256 * 1024 - 1) / (256 * 1024));
    ASSERT_GT(chunkAsks, 2);
    // 16 row asks, one before building, one per chunk and one after the flush.
    ASSERT_EQ(asks, rowAsks + 1 + chunkAsks + 1);

    const std::string path = dir.File("keep.xls");
    ASSERT_TRUE(WriteFileAtomically(path, "previous"));
    const struct {
        const char* check;
        int stopAt;
    } cases[] = {
        {"first row check", 1},
        {"a later row check", rowAsks / 2},
        {"last row check", rowAsks},
        {"before the file is built", rowAsks + 1},
        {"first chunk", rowAsks + 2},
        {"a middle chunk", rowAsks + 1 + chunkAsks / 2},
        {"after the flush", asks},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.check);
        int calls = 0;
        // Answers "stop" from the nth call on and counts every call, so the next check can prove
        // no ask came after the stop.
        const auto stopAtN = [&calls, n = c.stopAt] { return ++calls >= n; };
        EXPECT_EQ(ExportTableToXls(rows, path, "历史趋势", stopAtN), 0);
        EXPECT_EQ(calls, c.stopAt);  // nothing more was done after the stop
        std::string content;
        ASSERT_TRUE(ReadWholeFile(path, content));
        EXPECT_EQ(content, "previous");
        EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"keep.xls"});
    }
}

// A failed export reports 0 and leaves the file that was at the path as it was.
TEST(XlsExport, FailureReturnsZeroAndKeepsThePreviousFile)
{
    TempDir dir;
    const std::string path = dir.File("keep.xls");
    ASSERT_TRUE(WriteFileAtomically(path, "previous"));
    std::filesystem::create_directory(dir.File("folder"));
    const std::vector<XlsTableRow> rows = {{"a", "b"}};

    // Cases in order: a missing parent folder, a path that is a folder, a sheet name with a slash,
    // and an empty sheet name for a list.
    EXPECT_EQ(ExportTableToXls(rows, dir.File("missing/x.xls"), "历史趋势"), 0);
    EXPECT_EQ(ExportTableToXls(rows, dir.File("folder"), "历史趋势"), 0);
    EXPECT_EQ(ExportTableToXls(rows, path, "bad/name"), 0);
    EXPECT_EQ(ExportListToXls(AlarmList(), path, "", kAlarmWidths), 0);

    std::string content;
    ASSERT_TRUE(ReadWholeFile(path, content));
    EXPECT_EQ(content, "previous");
    // The two names left are keep.xls and folder.
    EXPECT_EQ(FilesIn(dir).size(), 2u);  // keep.xls and folder: no temporary file left
}
