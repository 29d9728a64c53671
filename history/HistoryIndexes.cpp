#include "history/HistoryIndexes.h"

#include "history/HistoryDbAccess.h"
#include "history/HistorySchema.h"

void CreateHistoryIndexes()
{
    WithHistoryDbWriter([](CSqliteDb& db) {
        if (db.IsReadOnly()) {
            return false;
        }
        for (const char* index : kHistoryIndexes) {
            try {
                db.ExecDml(index);
            } catch (const std::exception&) {
                // Each index is on its own; one that cannot be made leaves the others.
            }
        }
        return true;
    });
}
