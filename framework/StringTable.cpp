/*
 * Looks texts up by id in a map built once from g_StringTableEntries; LoadQString converts
 * LoadString's UTF-8 result.
 */
#include "framework/StringTable.h"

#include "framework/StringTableData.h"

#include <unordered_map>

namespace {

const std::unordered_map<unsigned, const char*>& Table()
{
    // A function-local static is initialised once, even with concurrent first callers; for a
    // repeated id, emplace keeps the first entry.
    static const std::unordered_map<unsigned, const char*> table = [] {
        std::unordered_map<unsigned, const char*> entries;
        for (size_t i = 0; i < g_StringTableEntryCount; ++i) {
            entries.emplace(g_StringTableEntries[i].id, g_StringTableEntries[i].text);
        }
        return entries;
    }();
    return table;
}

}  // namespace

std::string LoadString(unsigned id)
{
    const auto found = Table().find(id);
    return found == Table().end() ? std::string() : std::string(found->second);
}

QString LoadQString(unsigned id)
{
    return QString::fromStdString(LoadString(id));
}
