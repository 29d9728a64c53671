#pragma once
#include <string>

class CSqliteDb;

// Adds to `copyTable` of `db` (a table of the columns id and those of `history`) one row of
// each device and channel among the owner's `history` rows not yet folded, read from `recent`
// (its file of recent rows, in a read transaction). The devices and channels seen are kept
// between calls, so each call reads only the rows added since the last one; a fold or a clear
// of the file (the last row read gone or changed) starts the reading over.
void CopyOwnersHistoryKeys(CSqliteDb& recent, const std::string& recentPath, CSqliteDb& db,
                           const std::string& copyTable);
