/*
 * Holds a write lock on a database file through the sqlite3 tool, whose shell reads its commands
 * from a named pipe in a new temporary folder. Take opens the pipe, begins an exclusive
 * transaction and waits for the tool's "held" line. Release commits, quits, waits for the process
 * and removes the folder; the destructor calls it.
 */
#include "FileLockHolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <cstdlib>

namespace {

// Loops because write may send only part of the text; stops quietly on an error or a zero write.
void WriteAll(int fd, const std::string& text)
{
    for (size_t done = 0; done < text.size();) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written <= 0) {
            return;
        }
        done += static_cast<size_t>(written);
    }
}

}  // namespace

FileLockHolder::~FileLockHolder()
{
    Release();
}

bool FileLockHolder::Take(const std::string& path)
{
    std::string folder = (std::filesystem::temp_directory_path() / "lock-holder-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) {
        return false;
    }
    m_fifo = folder + "/commands";
    if (mkfifo(m_fifo.c_str(), 0600) != 0) {
        return false;
    }
    m_process = std::make_unique<ProgramProcess>(
        "/bin/sh", std::vector<std::string>{"-c", "exec sqlite3 \"$1\" < \"$2\"", "sh", path, m_fifo});
    // Opening for writing blocks until a reader opens the pipe, which the shell's redirection
    // does.
    m_commands = open(m_fifo.c_str(), O_WRONLY | O_CLOEXEC);  // waits for the shell to open it
    if (m_commands < 0) {
        return false;
    }
    // .timeout lets BEGIN EXCLUSIVE wait up to 10 s for other locks; "held" prints only once BEGIN
    // has run.
    WriteAll(m_commands, ".timeout 10000\nBEGIN EXCLUSIVE;\n.print held\n");
    try {
        return m_process->ReadLine(15000) == "held";
    } catch (const std::runtime_error&) {
        return false;
    }
}

void FileLockHolder::Release()
{
    // Stays -1 when Take never opened the pipe, so no commands are sent then.
    if (m_commands >= 0) {
        WriteAll(m_commands, "COMMIT;\n.quit\n");
        close(m_commands);
        m_commands = -1;
        m_process->WaitForExit(15000);
    }
    m_process.reset();
    if (!m_fifo.empty()) {
        // The parent is the mkdtemp folder, so removing it removes the pipe too.
        std::filesystem::remove_all(std::filesystem::path(m_fifo).parent_path());
        m_fifo.clear();
    }
}
