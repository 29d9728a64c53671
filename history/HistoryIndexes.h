#pragma once

// Adds the query indexes to the database when its file is writable; every failure (a full
// disk, a name taken, an interrupt) is ignored: the queries are then only slower. Building
// them on a large file takes seconds to minutes, so it runs on a thread of the logging pool,
// on a connection of its own: the shared connection stays free for the window's queries, and
// the logging worker goes on writing into the file of recent rows (RecentRows.h).
void CreateHistoryIndexes();
// Makes a running index build end soon; callable from any thread.
void InterruptHistoryIndexBuild();
