#pragma once
#include <string>

// Starts the program file detached, without arguments, in the current working folder;
// false when it cannot be started.
bool StartProgram(const std::string& path);
