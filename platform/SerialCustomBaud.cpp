/*
 * Sets and reads serial line speeds through the kernel's termios2 interface, which carries any
 * numeric rate in c_ispeed and c_ospeed instead of a B-constant.
 */
#include "platform/SerialCustomBaud.h"

// termios2 lives in the kernel's headers, which clash with <termios.h>: keep them apart.
#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SetCustomBaudRate(int fd, int baudRate)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) {
        return false;
    }
    // BOTHER goes into both the output speed field (CBAUD) and the input field shifted by IBSHIFT,
    // so the driver takes both rates from the numeric fields below.
    tio.c_cflag &= ~CBAUD;
    tio.c_cflag |= BOTHER;
    tio.c_cflag &= ~(CBAUD << IBSHIFT);
    tio.c_cflag |= BOTHER << IBSHIFT;
    tio.c_ispeed = static_cast<speed_t>(baudRate);
    tio.c_ospeed = static_cast<speed_t>(baudRate);
    return ioctl(fd, TCSETS2, &tio) == 0;
}

bool GetActualBaudRates(int fd, int& inputBaud, int& outputBaud)
{
    struct termios2 tio {};
    if (ioctl(fd, TCGETS2, &tio) != 0) {
        return false;
    }
    inputBaud = static_cast<int>(tio.c_ispeed);
    outputBaud = static_cast<int>(tio.c_ospeed);
    return true;
}
