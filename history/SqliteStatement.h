#pragma once
#include <cstdint>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// One prepared statement with a row cursor. Errors raise CSqliteException.
class CSqliteStatement {
public:
    CSqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : m_db(db), m_stmt(stmt) {}
    ~CSqliteStatement();
    CSqliteStatement(CSqliteStatement&& other) noexcept;
    CSqliteStatement(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(const CSqliteStatement&) = delete;
    CSqliteStatement& operator=(CSqliteStatement&&) = delete;

    // Parameters are numbered from 1.
    void BindInt64(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view value);
    // Binds column `column` of the current row of `row`, of whatever type it holds.
    void BindValue(int index, const CSqliteStatement& row, int column);

    // Advances to the next row: true when a row is there, false when the statement completed.
    bool Step();
    // Makes the statement ready to run again; bound values stay.
    void Reset();
    // Runs a statement that returns no rows and makes it ready to run again, also when it
    // fails (the failure is raised).
    void StepOnce();

    // Columns of the current row, numbered from 0; NULL reads as 0 or as the empty text.
    int ColumnCount() const;
    int64_t ColumnInt64(int column) const;
    double ColumnDouble(int column) const;
    std::string ColumnText(int column) const;

private:
    void Check(int rc, const char* where) const;

    sqlite3* m_db;
    sqlite3_stmt* m_stmt;
};
