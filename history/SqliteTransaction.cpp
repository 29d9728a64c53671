#include "history/SqliteTransaction.h"

#include "history/SqliteDb.h"
#include "history/SqliteException.h"

CSqliteTransaction::CSqliteTransaction(CSqliteDb& db, bool deferred) : m_db(db)
{
    m_db.ExecDml(deferred ? "BEGIN;" : "BEGIN IMMEDIATE;");
}

CSqliteTransaction::~CSqliteTransaction()
{
    if (m_open) {
        try {
            m_db.ExecDml("ROLLBACK;");
        } catch (const CSqliteException&) {
            // The engine already rolled back (for example after an interrupt).
        }
    }
}

void CSqliteTransaction::Commit()
{
    m_db.ExecDml("COMMIT;");
    m_open = false;
}
