/*
 * Declares the id-to-text array and its entry count that StringTable.cpp turns into its lookup
 * map.
 */
#pragma once
#include <cstddef>

struct StringTableEntry {
    unsigned id;
    const char* text;  // UTF-8
};

extern const StringTableEntry g_StringTableEntries[];
extern const size_t g_StringTableEntryCount;
