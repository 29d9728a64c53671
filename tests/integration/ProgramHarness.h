#pragma once
#include <functional>

class TempDir;

// Runs the event loop until `done` holds; false after the time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000);

// The program's folder: the shipped files copied beside a stand-in executable in `dir`.
void ShipProgramFiles(const TempDir& dir);
