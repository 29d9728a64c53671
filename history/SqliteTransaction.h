#pragma once

class CSqliteDb;

// BEGIN IMMEDIATE on construction; ROLLBACK on destruction unless Commit ran.
class CSqliteTransaction {
public:
    explicit CSqliteTransaction(CSqliteDb& db);
    ~CSqliteTransaction();
    CSqliteTransaction(const CSqliteTransaction&) = delete;
    CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;

    void Commit();

private:
    CSqliteDb& m_db;
    bool m_open = true;
};
