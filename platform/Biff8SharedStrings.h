#pragma once
#include "platform/Biff8Stream.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// The workbook's shared-string table: every distinct cell text once, referred to by index.
class Biff8SharedStrings {
public:
    // The index of `text`, added when new.
    uint32_t Add(const std::u16string& text);

    size_t UniqueCount() const { return m_texts.size(); }

    // Writes SST, with CONTINUE records where it outgrows one record, then EXTSST;
    // `references` is the number of cells that refer to the table.
    void Write(Biff8Stream& out, uint32_t references) const;

private:
    std::vector<const std::u16string*> m_texts;
    std::unordered_map<std::u16string, uint32_t> m_indexes;
};
