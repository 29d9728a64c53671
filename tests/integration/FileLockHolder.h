#pragma once
#include <QProcess>

#include <string>

// A second process (the sqlite3 tool) that holds a database file with a write lock, as another
// program's transaction holds it, whatever the file's journal mode: the program's writes to it
// wait meanwhile.
class FileLockHolder {
public:
    ~FileLockHolder();
    // False when the lock was not taken within seconds.
    bool Take(const std::string& path);
    void Release();

private:
    QProcess m_process;
};
