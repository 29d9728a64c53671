/*
 * Wraps sqlite3 statement calls, turning each non-OK result into a CSqliteException that carries
 * the connection's error message. One object owns a statement at a time: a move hands the handle
 * over and leaves the source empty.
 */
#include "history/SqliteStatement.h"

#include "history/SqliteException.h"

#include <sqlite3.h>

CSqliteStatement::~CSqliteStatement()
{
    // sqlite3_finalize takes a null handle as a no-op, and a moved-from object holds null.
    sqlite3_finalize(m_stmt);
}

CSqliteStatement::CSqliteStatement(CSqliteStatement&& other) noexcept : m_db(other.m_db), m_stmt(other.m_stmt)
{
    // Only the new object finalizes the handle. m_db is shared, not owned, and is never closed
    // here.
    other.m_stmt = nullptr;
}

void CSqliteStatement::Check(int rc, const char* where) const
{
    if (rc != SQLITE_OK) {
        throw CSqliteException(where, rc, sqlite3_errmsg(m_db));
    }
}

void CSqliteStatement::BindInt64(int index, int64_t value)
{
    Check(sqlite3_bind_int64(m_stmt, index, value), "sqlite3_bind_int64");
}

void CSqliteStatement::BindDouble(int index, double value)
{
    Check(sqlite3_bind_double(m_stmt, index, value), "sqlite3_bind_double");
}

void CSqliteStatement::BindText(int index, std::string_view value)
{
    // SQLITE_TRANSIENT makes the engine copy the text, so the view need not outlive the call.
    Check(sqlite3_bind_text(m_stmt, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT),
          "sqlite3_bind_text");
}

void CSqliteStatement::BindValue(int index, const CSqliteStatement& row, int column)
{
    // The engine copies the value, so row may step on after the bind.
    Check(sqlite3_bind_value(m_stmt, index, sqlite3_column_value(row.m_stmt, column)), "sqlite3_bind_value");
}

bool CSqliteStatement::Step()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW) {
        return true;
    }
    if (rc == SQLITE_DONE) {
        return false;
    }
    // Any result other than a row or done raises, busy and interrupt included.
    throw CSqliteException("sqlite3_step", rc, sqlite3_errmsg(m_db));
}

void CSqliteStatement::Reset()
{
    Check(sqlite3_reset(m_stmt), "sqlite3_reset");
}

void CSqliteStatement::StepOnce()
{
    try {
        Step();
    } catch (const CSqliteException&) {
        sqlite3_reset(m_stmt);  // repeats the error just raised
        throw;
    }
    // Resetting after success keeps the bound values in place for the next run.
    Reset();
}

int CSqliteStatement::ColumnCount() const
{
    return sqlite3_column_count(m_stmt);
}

int64_t CSqliteStatement::ColumnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double CSqliteStatement::ColumnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

std::string CSqliteStatement::ColumnText(int column) const
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
    // The length comes from sqlite3_column_bytes, so text that holds NUL bytes is kept whole.
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(m_stmt, column))) : std::string();
}
