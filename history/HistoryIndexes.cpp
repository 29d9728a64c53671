#include "history/HistoryIndexes.h"

#include "history/HistoryDbAccess.h"
#include "history/HistorySchema.h"

void CreateHistoryIndexes()
{
    WithHistoryDbWriter([](CSqliteDb& db) {
        if (db.IsReadOnly()) {
            return false;
        }
        for (const auto& statements : {kEarlierHistoryIndexes, kHistoryIndexes}) {
            for (const char* statement : statements) {
                try {
                    db.ExecDml(statement);
                } catch (const std::exception&) {
                    // Each index is on its own; one that cannot be dropped or made leaves the others.
                }
            }
        }
        return true;
    });
}
