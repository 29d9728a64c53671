/*
 * Builds a throwaway launcher environment. The programs folder serves as the module directory,
 * user settings live under the root, and fake programs write their own path into a named pipe so a
 * test can wait for a launch.
 */
#include "LauncherFolder.h"

#include "platform/ModuleDir.h"

#include <QSettings>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

LauncherFolder::LauncherFolder()
    : m_programs(m_root.File("programs")), m_pipe(m_root.File("started.pipe"))
{
    std::filesystem::create_directory(m_programs);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_root.File("config")));
    SetModuleDirOverride(m_programs);
    mkfifo(m_pipe.c_str(), 0600);
    // The read end is opened non-blocking first, so this open does not wait for a writer, and the
    // write open below then finds a reader.
    m_pipeRead = open(m_pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // Holding a writer open keeps poll from reporting hang-up after each fake program closes its
    // end.
    m_pipeHold = open(m_pipe.c_str(), O_WRONLY | O_CLOEXEC);
}

LauncherFolder::~LauncherFolder()
{
    SetModuleDirOverride({});
    close(m_pipeHold);
    close(m_pipeRead);
}

std::string LauncherFolder::AddFile(const std::string& name, const std::string& content, unsigned mode)
{
    const std::string path = File(name);
    std::ofstream(path, std::ios::binary) << content;
    chmod(path.c_str(), mode);
    return path;
}

std::string LauncherFolder::FakeProgram(const std::string& tag) const
{
    // The script writes its own invocation path as one line into the pipe.
    return "#!/bin/sh\n# " + tag + "\necho \"$0\" > '" + m_pipe + "'\n";
}

std::optional<std::string> LauncherFolder::WaitForStart(int timeoutMs)
{
    std::string line;
    pollfd readable{m_pipeRead, POLLIN, 0};
    while (line.find('\n') == std::string::npos) {
        // The timeout applies to each wait, not to the whole line. A timeout or a poll error gives
        // nullopt.
        if (poll(&readable, 1, timeoutMs) <= 0) {
            return std::nullopt;
        }
        char buffer[4096];
        const ssize_t got = read(m_pipeRead, buffer, sizeof buffer);
        if (got > 0) {
            line.append(buffer, size_t(got));
        }
    }
    // Only the first line is returned, and any text after it in the buffer is dropped.
    return line.substr(0, line.find('\n'));
}
