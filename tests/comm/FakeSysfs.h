#pragma once
#include "TempDir.h"

#include <string>

// A sysfs tree with the tty class entries, device links and driver links the kernel makes,
// for listing serial ports without the machine's hardware.
class FakeSysfs {
public:
    // A USB serial port whose port device is bound to `driver` ("ch341-uart", "ftdi_sio").
    void AddUsbPort(const std::string& tty, const std::string& driver);
    // An on-board UART; type "0" stands for an 8250 slot with nothing behind it.
    void AddOnBoardPort(const std::string& tty, const std::string& type);
    // A tty without hardware (consoles, pseudo-terminals).
    void AddVirtualTty(const std::string& tty);

    const std::string& Root() const { return m_dir.Path(); }

private:
    void AddPort(const std::string& tty, const std::string& devicePath, const std::string& driver,
                 const std::string& type);

    TempDir m_dir;
};
