// Steps that bench programs driving the whole program share: running the event loop until a
// condition holds, and bringing the bus's devices online.
#pragma once

#include <functional>

class CMainFrame;

inline constexpr int kConnectAllCommand = 32784;
inline constexpr int kStepTimeoutMs = 120000;

// Every box from now on is printed as "box: TEXT" (flushed, so a run killed later still shows
// it) and answered No.
void PrintBoxesAnsweringNo();
// Runs the event loop until `done` holds; false after `timeoutMs`.
bool RunUntil(const std::function<bool()>& done, int timeoutMs);
// Every device of the project is online (and there is one).
bool AllOnline();
// Scans the bus and brings every device it found online, each step again when a bus error
// ended it; the failed step's name, or null.
const char* ScanAndConnect(CMainFrame& frame);
// Starts monitoring and waits until it runs, again (online first) when a bus error ended the
// start; the failed step's name, or null.
const char* StartMonitoring(CMainFrame& frame);
