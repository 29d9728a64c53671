#pragma once
#include <cstdint>
#include <string>
#include <vector>

// What can be read of a damaged file of recent rows, page by page: every intact leaf page of
// the `history` and `alarm` tables gives its rows, wherever the file is cut or overwritten,
// without the file's header or its tables' upper pages. The file's write-ahead log holds the
// newer versions of its pages: its committed pages stand in for the file's.

// One row as it was stored: the columns after `id`, `values` in the table's column order.
struct SalvagedRow {
    bool alarm = false;            // a row of `alarm` (7 columns), else of `history` (6)
    std::vector<double> values;    // stime, station, deviceid, channelid[, type], value
};

// The rows of the file's bytes (with `log`, the bytes of its write-ahead log), in the order of
// their pages and cells. `bytes` may be a log on its own (one set aside from a file it was not
// written for).
std::vector<SalvagedRow> SalvageRowsFromBytes(const std::string& bytes, const std::string& log = {});
