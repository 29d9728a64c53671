/*
 * Opens, configures, flushes and closes serial device descriptors. OpenSerialDevice opens the node
 * non-blocking and takes two exclusive locks. ConfigureSerialLine then reads the current termios,
 * BuildSerialTermios turns it into raw mode with the requested framing and standard speed, and
 * tcsetattr applies it. A rate with no B-constant is set afterwards through termios2.
 * CloseSerialDevice releases both locks before closing.
 */
#include "platform/SerialPort.h"

#include "platform/SerialCustomBaud.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The B-constant of a baud rate; B0 when the rate has none and needs termios2.
speed_t StandardSpeed(int baudRate)
{
    switch (baudRate) {
    case 110: return B110;
    case 300: return B300;
    case 600: return B600;
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
    }
}

bool DataBitsFlag(int dataBits, tcflag_t& flag)
{
    switch (dataBits) {
    case 5: flag = CS5; return true;
    case 6: flag = CS6; return true;
    case 7: flag = CS7; return true;
    case 8: flag = CS8; return true;
    default: return false;
    }
}

}  // namespace

bool BuildSerialTermios(const SerialLineSettings& settings, termios& tio)
{
    // CS8 is only a starting value: DataBitsFlag overwrites it for 5 to 8 data bits, and any other
    // count returns EINVAL before the value is used.
    tcflag_t sizeFlag = CS8;
    if (settings.baudRate <= 0 || !DataBitsFlag(settings.dataBits, sizeFlag) || settings.parity < 0 ||
        settings.parity > 2 || settings.stopBits < 0 || settings.stopBits > 1) {
        errno = EINVAL;
        return false;
    }
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    // CIBAUD cleared: the input rate follows the output rate, also after a termios2 rate.
    tio.c_cflag &= ~(CRTSCTS | CSIZE | PARENB | PARODD | CSTOPB | CIBAUD);
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cflag |= sizeFlag;
    if (settings.parity != 0) {
        tio.c_cflag |= PARENB | (settings.parity == 1 ? PARODD : 0);
    }
    if (settings.stopBits == 1) {
        tio.c_cflag |= CSTOPB;
    }
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    // For a rate such as 14400, StandardSpeed gives B0, so the speed fields keep whatever `tio`
    // held and the caller must set the real rate separately.
    const speed_t speed = StandardSpeed(settings.baudRate);
    if (speed != B0) {
        cfsetispeed(&tio, speed);
        cfsetospeed(&tio, speed);
    }
    return true;
}

namespace {

// Applies line settings to an open descriptor; false with errno set when refused.
bool ConfigureSerialLine(int fd, const SerialLineSettings& settings)
{
    struct termios tio {};
    // tcsetattr runs before SetCustomBaudRate so that termios2 reads back the new framing and
    // replaces only the rate; the reverse order would let tcsetattr overwrite the custom rate.
    if (tcgetattr(fd, &tio) != 0 || !BuildSerialTermios(settings, tio) || tcsetattr(fd, TCSANOW, &tio) != 0) {
        return false;
    }
    return StandardSpeed(settings.baudRate) != B0 || SetCustomBaudRate(fd, settings.baudRate);
}

}  // namespace

int OpenSerialDevice(const std::string& path, const SerialLineSettings& settings, int& error)
{
    int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    // TIOCEXCL keeps other openers out; flock also keeps out programs that run as root.
    if (!isatty(fd) || ioctl(fd, TIOCEXCL) != 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        !ConfigureSerialLine(fd, settings)) {
        // flock with LOCK_NB fails with EWOULDBLOCK when another descriptor holds the lock, which
        // is reported as EBUSY; errno is read before close so that close cannot change it.
        error = errno == EWOULDBLOCK ? EBUSY : errno;
        close(fd);
        return -1;
    }
    // Drops bytes queued on the line before it was configured.
    tcflush(fd, TCIOFLUSH);
    error = 0;
    return fd;
}

void DiscardSerialInput(int fd)
{
    tcflush(fd, TCIFLUSH);
}

void DiscardSerialOutput(int fd)
{
    tcflush(fd, TCOFLUSH);
}

void CloseSerialDevice(int fd)
{
    // A negative descriptor is ignored, so the -1 from a failed open can be passed here.
    if (fd >= 0) {
        ioctl(fd, TIOCNXCL);
        flock(fd, LOCK_UN);
        close(fd);
    }
}
