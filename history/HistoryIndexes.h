#pragma once

// Adds the query indexes to the database when its file is writable; every failure (a full
// disk, a name taken, an interrupt) is ignored: the queries are then only slower. Building
// them on a large file takes seconds, so it runs on the logging worker, on a connection of
// its own that keeps the file readable meanwhile: the shared connection stays free for the
// window's queries, and the file is locked against readers only for the commit.
void CreateHistoryIndexes();
// Makes a running index build end soon; callable from any thread.
void InterruptHistoryIndexBuild();
