#pragma once
#include <string>
#include <string_view>

// Replaces `path` with `bytes`: writes a temporary file in the same folder, flushes and
// closes it, and renames it over the target only when all of that succeeded. On failure
// the previous file is untouched and `error` (when given) says why.
bool WriteFileAtomically(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Reads a whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
