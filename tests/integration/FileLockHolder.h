#pragma once
#include "ProgramProcess.h"

#include <memory>
#include <string>

// A second process (the sqlite3 tool) that holds a database file with a write lock, as another
// program's transaction holds it, whatever the file's journal mode: the program's writes to it
// wait meanwhile. Started with posix_spawn and fed through a named pipe: a test process with
// threads of its own forks no copy of itself (ThreadSanitizer stops such a child).
class FileLockHolder {
public:
    ~FileLockHolder();
    // False when the lock was not taken within seconds.
    bool Take(const std::string& path);
    void Release();

private:
    std::string m_fifo;
    int m_commands = -1;
    std::unique_ptr<ProgramProcess> m_process;
};
