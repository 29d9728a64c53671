#pragma once
#include "comm/SerialPortInfo.h"

#include <string>
#include <vector>

// A real serial adapter by its friendly name (ignoring case): not empty, no "virtual", and
// one of "ch340", "usb serial port" or "serial port" in it.
bool IsRealSerialPort(const std::string& name);

// The text between the first "(COM" and the first ")" after it ("12" for
// "USB-SERIAL CH340 (COM12)"); empty when either is missing.
std::string ExtractComNumber(const std::string& name);

// The machine's serial ports in COM-number order; when the listing fails, the ports that
// were found.
std::vector<SSerInfo> ListMachineSerialPorts();
// Lists the ports under another sysfs root; an empty text restores "/sys".
void SetSerialPortSysRootForTests(const std::string& root);

// The COM number of the first real adapter among the ports (0 when its name has no COM
// number), or -1 when there is none.
int FindFirstRealComPort(const std::vector<SSerInfo>& ports);
// The same over the machine's ports: the COM port chosen at start.
int FindFirstRealComPort();

// The port-box entry to select for COM `portNumber` (-1 = none chosen): the last entry
// whose COM number (ExtractComNumber) is n, else the first real adapter, else entry 0;
// -1 for no entries.
int ChoosePortEntry(const std::vector<std::string>& names, int portNumber);
