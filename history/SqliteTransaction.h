#pragma once

class CSqliteDb;

// How a transaction locks its files at its start: Immediate reserves every file for writing,
// Deferred locks only what the statements touch, Exclusive keeps every reader out from the
// start (it fails at once, before any work, while a reader holds a file).
enum class TransactionLock { Immediate, Deferred, Exclusive };

// BEGIN on construction; ROLLBACK on destruction unless Commit ran.
class CSqliteTransaction {
public:
    explicit CSqliteTransaction(CSqliteDb& db, TransactionLock lock = TransactionLock::Immediate);
    ~CSqliteTransaction();
    CSqliteTransaction(const CSqliteTransaction&) = delete;
    CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;

    void Commit();

private:
    CSqliteDb& m_db;
    bool m_open = true;
};
