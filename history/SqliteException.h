#pragma once
#include <stdexcept>
#include <string>

// An error of the database engine: the engine's result code and a message of the form
// "where[code]: engine message".
class CSqliteException : public std::runtime_error {
public:
    CSqliteException(const std::string& where, int code, const std::string& message);
    int Code() const { return m_code; }

private:
    int m_code;
};

// True for an engine error that says another connection holds the file (busy or locked).
bool IsBusyError(const std::exception& e);
