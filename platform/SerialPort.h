#pragma once
#include <string>
#include <termios.h>

// How a serial line is framed: the codes of the serial settings (parity 0 none, 1 odd,
// 2 even; stop bits 0 one, 1 two).
struct SerialLineSettings {
    int baudRate = 38400;
    int dataBits = 8;
    int parity = 0;
    int stopBits = 0;
};

// Opens a serial device node for reading and writing, exclusively (TIOCEXCL and flock), in
// raw mode with CLOCAL|CREAD, no flow control, VMIN = VTIME = 0, non-blocking, and the given
// line settings. Returns the descriptor, or -1 with `error` set to the errno value (EINVAL
// for settings the line cannot take, EBUSY when another program holds the port).
int OpenSerialDevice(const std::string& path, const SerialLineSettings& settings, int& error);

// Turns `tio` (the line's current settings) into raw mode with the given framing and, when
// the rate has a B-constant, speed; false with errno EINVAL for settings outside the codes.
bool BuildSerialTermios(const SerialLineSettings& settings, termios& tio);

// Drops whatever the line has received and not yet been read.
void DiscardSerialInput(int fd);

// Drops whatever has been written to the line and not yet sent.
void DiscardSerialOutput(int fd);

// Releases the lock and closes the descriptor.
void CloseSerialDevice(int fd);
