/*
 * Exercises opening a serial device on Linux. It covers building raw termios framing from line
 * settings, opening with exclusive access, reading back the actual baud rate, and refusing bad
 * paths or settings. A pseudo-terminal slave stands in for the device node, so no hardware is
 * needed. Each open through OpenSerialDevice is closed with CloseSerialDevice before the same path
 * is opened again.
 */
#include "platform/SerialCustomBaud.h"
#include "platform/SerialPort.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace {

// A pseudo-terminal whose slave stands in for a serial device node.
class PseudoTerminal {
public:
    // Opens a master, grants and unlocks it, then takes the slave's name. If any step fails,
    // m_path stays empty, and the tests assert against that before using it.
    PseudoTerminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        char name[128] = {};
        if (m_master >= 0 && grantpt(m_master) == 0 && unlockpt(m_master) == 0 &&
            ptsname_r(m_master, name, sizeof name) == 0) {
            m_path = name;
        }
    }
    ~PseudoTerminal() { close(m_master); }
    const std::string& Path() const { return m_path; }

private:
    int m_master = -1;
    std::string m_path;
};

}  // namespace

TEST(SerialPort, BuildsRawFramingFromTheCodes)
{
    // Settings read as {baud, data bits, parity code, stop code}. Parity 1 gives odd and 2 gives
    // even, and stop code 1 gives two stop bits.
    const struct {
        SerialLineSettings settings;
        tcflag_t size;
        tcflag_t parity;
        bool twoStopBits;
        speed_t speed;
    } cases[] = {
        {{38400, 8, 0, 0}, CS8, 0, false, B38400},
        {{9600, 7, 2, 1}, CS7, PARENB, true, B9600},
        {{19200, 8, 1, 0}, CS8, PARENB | PARODD, false, B19200},
        {{115200, 5, 0, 1}, CS5, 0, true, B115200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.baudRate);
        termios tio {};
        // Starts from flags that raw mode must clear, plus a wrong character size. Each assertion
        // then proves that BuildSerialTermios overwrote them rather than found them already clear.
        tio.c_cflag = CRTSCTS | PARODD | CS6;
        tio.c_lflag = ICANON | ECHO | ISIG;
        tio.c_iflag = IXON | IXOFF | ICRNL;
        ASSERT_TRUE(BuildSerialTermios(c.settings, tio));
        EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
        EXPECT_EQ(tio.c_cflag & (PARENB | PARODD), c.parity);
        EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStopBits);
        EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), tcflag_t(CLOCAL | CREAD));
        EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF | ICRNL), 0u);
        // VMIN and VTIME of zero make a read return at once with whatever is buffered.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
        EXPECT_EQ(cfgetospeed(&tio), c.speed);
    }
}

TEST(SerialPort, OpensInRawModeWithTheSettings)
{
    PseudoTerminal pty;
    ASSERT_FALSE(pty.Path().empty());
    int error = -1;
    const int fd = OpenSerialDevice(pty.Path(), {9600, 8, 0, 1}, error);
    ASSERT_GE(fd, 0) << error;
    termios tio {};
    ASSERT_EQ(tcgetattr(fd, &tio), 0);
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);  // pseudo-terminals force 8 data bits without parity
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO), 0u);
    int in = 0;
    int out = 0;
    ASSERT_TRUE(GetActualBaudRates(fd, in, out));
    EXPECT_EQ(out, 9600);
    CloseSerialDevice(fd);
}

// Every rate the serial-port dialog offers; 14400 and 56000 have no B-constant and go
// through termios2.
TEST(SerialPort, EveryRateOfTheDialogReachesTheLine)
{
    PseudoTerminal pty;
    for (const int baud : {115200, 57600, 56000, 38400, 19200, 14400, 9600, 4800, 2400, 1200, 600, 300, 110}) {
        SCOPED_TRACE(baud);
        int error = -1;
        const int fd = OpenSerialDevice(pty.Path(), {baud, 8, 0, 0}, error);
        ASSERT_GE(fd, 0) << error;
        int in = 0;
        int out = 0;
        ASSERT_TRUE(GetActualBaudRates(fd, in, out));
        // Both directions are checked, so a rate set only for output would fail here.
        EXPECT_EQ(in, baud);
        EXPECT_EQ(out, baud);
        CloseSerialDevice(fd);
    }
}

TEST(SerialPort, OpensExclusively)
{
    PseudoTerminal pty;
    int error = -1;
    // Default settings are accepted. A second open of the same node gives -1 and EBUSY until the
    // first descriptor is closed.
    const int first = OpenSerialDevice(pty.Path(), {}, error);
    ASSERT_GE(first, 0);
    const int second = OpenSerialDevice(pty.Path(), {}, error);
    EXPECT_EQ(second, -1);
    EXPECT_EQ(error, EBUSY);
    CloseSerialDevice(first);
    const int again = OpenSerialDevice(pty.Path(), {}, error);
    EXPECT_GE(again, 0);
    CloseSerialDevice(again);
}

TEST(SerialPort, RefusesWhatIsNotASerialLine)
{
    PseudoTerminal pty;
    const struct {
        std::string path;
        SerialLineSettings settings;
        int error;
    } cases[] = {
        {"/nonexistent/ttyUSB0", {}, ENOENT},
        {"/dev/null", {}, ENOTTY},
        {pty.Path(), {38400, 9, 0, 0}, EINVAL},
        {pty.Path(), {38400, 8, 3, 0}, EINVAL},
        {pty.Path(), {38400, 8, 0, 2}, EINVAL},
        {pty.Path(), {0, 8, 0, 0}, EINVAL},
    };
    // The cases are a missing node (ENOENT) and a non-terminal (ENOTTY). On a real tty they are
    // nine data bits, parity code 3, stop code 2 and baud 0, each giving EINVAL.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        int error = 0;
        EXPECT_EQ(OpenSerialDevice(c.path, c.settings, error), -1);
        EXPECT_EQ(error, c.error);
    }
}
