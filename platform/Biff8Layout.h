#pragma once
#include <cstdint>
#include <vector>

// Where the records that earlier records point to lie in the workbook stream, and its size.
// The stream is built once only to find them, then again with them filled in as it is written.
struct Biff8Layout {
    uint32_t sheetStart = 0;        // the sheet's BOF, named in BOUNDSHEET
    uint32_t defColWidth = 0;       // DEFCOLWIDTH, named in INDEX
    std::vector<uint32_t> dbCells;  // each row block's DBCELL, named in INDEX
    uint32_t size = 0;

    bool operator==(const Biff8Layout&) const = default;
};
