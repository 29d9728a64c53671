/*
 * Wraps engine result codes in a runtime_error and tells busy errors apart from others.
 */
#include "history/SqliteException.h"

#include <sqlite3.h>

CSqliteException::CSqliteException(const std::string& where, int code, const std::string& message)
    : std::runtime_error(where + "[" + std::to_string(code) + "]: " + message), m_code(code)
{
}

// Any exception that is not a CSqliteException gives false.
bool IsBusyError(const std::exception& e)
{
    const auto* engine = dynamic_cast<const CSqliteException*>(&e);
    return engine && (engine->Code() == SQLITE_BUSY || engine->Code() == SQLITE_LOCKED);
}
