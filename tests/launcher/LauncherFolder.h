#pragma once
#include "TempDir.h"

#include <optional>
#include <string>

// The launcher's folder in a temporary folder, with the settings store and GetModuleDir
// pointed there. Fake programs are shell scripts that write their own path into a pipe, so a
// test can wait for a real start.
class LauncherFolder {
public:
    LauncherFolder();
    ~LauncherFolder();
    LauncherFolder(const LauncherFolder&) = delete;
    LauncherFolder& operator=(const LauncherFolder&) = delete;

    const std::string& Path() const { return m_programs; }
    std::string File(const std::string& name) const { return m_programs + "/" + name; }

    // Writes a file into the folder with `mode`; returns its path.
    std::string AddFile(const std::string& name, const std::string& content, unsigned mode = 0755);
    // The text of a fake program; `tag` makes the content (and so the digest) distinct.
    std::string FakeProgram(const std::string& tag) const;

    // The path a started fake program reported, or nothing within the time limit.
    std::optional<std::string> WaitForStart(int timeoutMs = 10000);

private:
    TempDir m_root;
    std::string m_programs;
    std::string m_pipe;
    int m_pipeRead = -1;
    int m_pipeHold = -1;  // a writer of our own, so the pipe never reports end-of-file
};
