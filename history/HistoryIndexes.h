#pragma once

// Adds the query indexes to the open database when its file is writable; every failure
// (a full disk, a name taken, an interrupt) is ignored: the queries are then only slower.
// Building them on a large file takes seconds, so it runs on the logging worker.
void CreateHistoryIndexes();
