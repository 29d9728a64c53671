#pragma once
#include "TempDir.h"

#include <functional>

// Runs the event loop until `done` holds; false after the time-out.
bool WaitFor(const std::function<bool()>& done, int timeoutMs = 15000);

// The program's folder: the shipped files copied beside a stand-in executable, which the
// program then takes as its own folder.
void ShipFiles(const TempDir& dir);

class CMainFrame;

// The project pane's online check of every device; false when not all came online in time.
bool ConnectAllDevices(CMainFrame& frame);
