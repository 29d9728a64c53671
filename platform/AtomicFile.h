#pragma once
#include <functional>
#include <string>
#include <string_view>

// Saves that never leave a half-written file: the content goes to a temporary file beside
// the file being replaced, is flushed and closed, and is renamed over it only when all of
// that succeeded. A path that is a symbolic link (or a chain of them) saves into the file
// the link names, which may not exist yet; the link stays. On failure the previous file is
// untouched and `error` (when given) says why.

// Fills the temporary file through its descriptor; 0, or the errno value of the failure.
using FileContentWriter = std::function<int(int fd)>;

bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);
bool WriteFileAtomicallyWith(const std::string& path, const FileContentWriter& write, std::string* error = nullptr);

// The file that a save to `path` replaces: the end of its chain of symbolic links, or `path`
// itself; false (errno value in `code`) for a chain that loops or cannot be read.
bool ResolveSaveTarget(const std::string& path, std::string& target, int& code);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
