/*
 * Ties one SQLite transaction to an object's lifetime: the constructor issues the BEGIN form for
 * the chosen lock, and the destructor rolls back anything Commit did not close.
 */
#include "history/SqliteTransaction.h"

#include "history/SqliteDb.h"
#include "history/SqliteException.h"

CSqliteTransaction::CSqliteTransaction(CSqliteDb& db, TransactionLock lock) : m_db(db)
{
    switch (lock) {
    case TransactionLock::Immediate:
        m_db.ExecDml("BEGIN IMMEDIATE;");
        break;
    case TransactionLock::Deferred:
        m_db.ExecDml("BEGIN;");
        break;
    case TransactionLock::Exclusive:
        m_db.ExecDml("BEGIN EXCLUSIVE;");
        break;
    }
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
    // Cleared only after COMMIT returns, so a COMMIT that throws still leaves the destructor to
    // attempt the rollback.
    m_open = false;
}
