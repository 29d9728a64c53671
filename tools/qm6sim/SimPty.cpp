/*
 * Creates and closes the pseudo-terminal the simulator serves on: OpenSimPty fills a SimPty with
 * both descriptors and the slave's path, and CloseSimPty, also used on each failure path, closes
 * whichever descriptors are open.
 */
#include "SimPty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

bool OpenSimPty(SimPty& pty, std::string& error)
{
    pty.masterFd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (pty.masterFd < 0 || grantpt(pty.masterFd) != 0 || unlockpt(pty.masterFd) != 0 ||
        ptsname_r(pty.masterFd, name, sizeof name) != 0) {
        error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
        CloseSimPty(pty);
        return false;
    }
    pty.slavePath = name;
    pty.slaveFd = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio {};
    if (pty.slaveFd < 0 || tcgetattr(pty.slaveFd, &tio) != 0) {
        error = "cannot open " + pty.slavePath + ": " + std::strerror(errno);
        CloseSimPty(pty);
        return false;
    }
    // Raw mode passes every byte unchanged, with no echo, line editing or character translation,
    // as binary Modbus frames need.
    cfmakeraw(&tio);
    tcsetattr(pty.slaveFd, TCSANOW, &tio);
    return true;
}

void CloseSimPty(SimPty& pty)
{
    if (pty.slaveFd >= 0) {
        close(pty.slaveFd);
    }
    if (pty.masterFd >= 0) {
        close(pty.masterFd);
    }
    pty.slaveFd = pty.masterFd = -1;
}
