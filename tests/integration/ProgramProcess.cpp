/*
 * Runs a program as a child process through posix_spawn and gives tests a way to read its output,
 * signal it and wait for its end. Its standard output goes into a pipe that ReadLine reads line by
 * line, and a pidfd lets WaitForExit poll for the end with a time-out. Variables the caller passes
 * replace inherited ones of the same name. The destructor kills and reaps a child whose exit was
 * not collected, then closes both descriptors. WaitForFileCreated uses inotify to wait for a file
 * to appear in a folder.
 */
#include "ProgramProcess.h"

#include "ReadLine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <stdexcept>

extern char** environ;

namespace {

// The pointers point into `texts`, so they stay valid only while those strings live unchanged; the
// constructor keeps args and env alive past posix_spawn for this reason.
std::vector<char*> NullTerminated(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (std::string& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Milliseconds left until `deadline`, at least 0.
int MsLeft(std::chrono::steady_clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already past gives 0, so poll returns at once; a negative time-out would make it
    // wait forever.
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ProgramProcess::ProgramProcess(const std::string& program, const std::vector<std::string>& arguments,
                               const std::vector<std::string>& environment)
{
    std::vector<std::string> args{program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env(environment);
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text(*entry);
        // The name keeps its '=', so "DISPLAY=:0" yields "DISPLAY=" and is dropped when the caller
        // passes "DISPLAY=:5". An entry without '=' yields an empty name, which matches any caller
        // entry.
        const std::string name = text.substr(0, text.find('=') + 1);
        bool replaced = false;
        for (const std::string& own : environment) {
            replaced = replaced || own.rfind(name, 0) == 0;
        }
        if (!replaced) {
            env.push_back(text);
        }
    }
    std::vector<char*> argv = NullTerminated(args);
    std::vector<char*> envp = NullTerminated(env);
    int output[2];
    // Both ends close on exec; the child's stdout is a dup2 copy, which does not carry the flag,
    // so only that copy reaches the program.
    if (pipe2(output, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe for " + program);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // posix_spawn takes `program` as a path and does not search PATH.
    const int spawned = posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end, so reads see end of file once the child side closes stdout.
    close(output[1]);
    m_output = output[0];
    if (spawned != 0) {
        m_pid = -1;
        throw std::runtime_error("cannot start " + program);
    }
    // The pidfd becomes readable when the process ends, which is what WaitForExit polls for.
    m_pidFd = static_cast<int>(syscall(SYS_pidfd_open, m_pid, 0));
    if (m_pidFd < 0) {
        throw std::runtime_error("cannot watch " + program);
    }
}

ProgramProcess::~ProgramProcess()
{
    // m_pid is positive only while the exit is uncollected; waitpid reaps the killed child so it
    // is not left a zombie.
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    for (const int fd : {m_pidFd, m_output}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void ProgramProcess::Signal(int signal) const
{
    // Does nothing once the exit has been collected, so a reused pid is never signalled.
    if (m_pid > 0) {
        kill(m_pid, signal);
    }
}

std::string ProgramProcess::ReadLine(int timeoutMs)
{
    // m_pending keeps bytes read past the line for the next call.
    std::optional<std::string> line = ReadLineFrom(m_output, m_pending, timeoutMs);
    if (!line) {
        throw std::runtime_error("the program wrote no line");
    }
    return *line;
}

int ProgramProcess::WaitForExit(int timeoutMs)
{
    pollfd fd = {m_pidFd, POLLIN, 0};
    // Gives -1 on time-out, on a poll failure, or when the exit was already collected.
    if (m_pid <= 0 || poll(&fd, 1, timeoutMs) != 1) {
        return -1;
    }
    int status = 0;
    // The pidfd is readable, so waitpid returns without blocking and reaps the child.
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return status;
}

bool WaitForFileCreated(const std::string& folder, const std::string& file, int timeoutMs)
{
    // The watch is set before the existence check, so a file made between the check and the watch
    // is still seen.
    const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
        throw std::runtime_error("cannot watch " + folder);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool created = std::filesystem::exists(std::filesystem::path(folder) / file);
    while (!created) {
        pollfd fd = {watch, POLLIN, 0};
        if (poll(&fd, 1, MsLeft(deadline)) != 1) {
            break;
        }
        alignas(inotify_event) char buffer[sizeof(inotify_event) + NAME_MAX + 1];
        // The descriptor is non-blocking, so this drains every queued event and stops when read
        // has none left.
        for (ssize_t length = read(watch, buffer, sizeof buffer); length > 0; length = read(watch, buffer, sizeof buffer)) {
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // Only events that name an entry have len > 0, and the name must match `file`
                // exactly.
                created = created || (event->len > 0 && file == event->name);
                // Each record is the header plus `len` bytes of name, padding included.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }
    close(watch);
    return created;
}
