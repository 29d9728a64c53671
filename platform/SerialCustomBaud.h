#pragma once

// Sets a baud rate that has no B-constant (14400, 56000, ...) through termios2 (BOTHER),
// keeping every other line setting; false with errno set when the driver refuses it.
bool SetCustomBaudRate(int fd, int baudRate);

// The input and output baud rates the driver reports; false with errno set on failure.
bool GetActualBaudRates(int fd, int& inputBaud, int& outputBaud);
