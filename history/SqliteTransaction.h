#pragma once

class CSqliteDb;

// BEGIN IMMEDIATE on construction (BEGIN with `deferred`: only the files that the statements
// write are locked); ROLLBACK on destruction unless Commit ran.
class CSqliteTransaction {
public:
    explicit CSqliteTransaction(CSqliteDb& db, bool deferred = false);
    ~CSqliteTransaction();
    CSqliteTransaction(const CSqliteTransaction&) = delete;
    CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;

    void Commit();

private:
    CSqliteDb& m_db;
    bool m_open = true;
};
