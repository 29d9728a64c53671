#include "history/SqliteException.h"

CSqliteException::CSqliteException(const std::string& where, int code, const std::string& message)
    : std::runtime_error(where + "[" + std::to_string(code) + "]: " + message), m_code(code)
{
}
