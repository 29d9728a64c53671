#pragma once
#include <string>
#include <sys/types.h>
#include <vector>

// A program run as its own process, with `environment` ("NAME=value") added to this process's
// environment and its standard output readable through ReadLine. Errors throw
// std::runtime_error, which fails the test.
class ProgramProcess {
public:
    ProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const std::vector<std::string>& environment = {});
    // Kills a process that is still running.
    ~ProgramProcess();
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    void Signal(int signal) const;
    // The next line the program wrote to its standard output; throws after `timeoutMs`.
    std::string ReadLine(int timeoutMs);
    // The wait status (see waitpid) once the process has ended; -1 after `timeoutMs`.
    int WaitForExit(int timeoutMs);

private:
    pid_t m_pid = -1;
    int m_pidFd = -1;
    int m_output = -1;
    std::string m_pending;
};

// Waits until `file` appears in the existing folder `folder`; false after `timeoutMs`.
bool WaitForFileCreated(const std::string& folder, const std::string& file, int timeoutMs);
