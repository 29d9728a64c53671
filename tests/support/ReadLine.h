#pragma once
#include <optional>
#include <string>

// The next line (without its end) that another process writes to `fd`. `pending` keeps what
// was read past that line for the next call. Nothing when no line came within `timeoutMs` or
// the writer closed its end.
std::optional<std::string> ReadLineFrom(int fd, std::string& pending, int timeoutMs);
