#pragma once
#include <string>

class CSqliteDb;

// Checks of a file to be imported, on a connection to the staged copy. Each returns why the
// file cannot replace the history database, or the empty text; engine errors raise
// CSqliteException.

// The three tables, an `author` row that equals our maker tag ignoring case.
std::string OwnershipRefusal(CSqliteDb& db);
// The damage that quick_check finds.
std::string QuickCheckRefusal(CSqliteDb& db);
// The tables made otherwise than the program makes them (other columns, constraints,
// generated columns), triggers, views, indexes that could refuse a row (unique, partial or
// over expressions) and row numbers that have run out.
std::string SchemaRefusal(CSqliteDb& db);
// Rows like the program's own (this second and the next, every kind of device number, every
// channel, every alarm type), written in a transaction that is rolled back.
std::string ProbeRefusal(CSqliteDb& db);
