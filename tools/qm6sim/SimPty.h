#pragma once
#include <string>

// A pseudo-terminal for the simulated bus: the simulator talks on the master side, the
// program opens the slave's path as its COM port. The slave is kept open here too, so the
// master stays usable while no program has the port open, and starts in raw mode.
struct SimPty {
    int masterFd = -1;
    int slaveFd = -1;
    std::string slavePath;
};

// False with `error` set when no pseudo-terminal can be had.
bool OpenSimPty(SimPty& pty, std::string& error);
void CloseSimPty(SimPty& pty);
