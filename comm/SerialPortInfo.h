#pragma once
#include <string>
#include <vector>

// One serial port of the machine, as the serial-port dialog and the start-up port choice
// see it.
struct SSerInfo {
    std::string devicePath;    // the device node to open, e.g. /dev/ttyUSB0
    std::string portName;      // "COM%d"
    std::string friendlyName;  // e.g. "USB-SERIAL CH340 (COM3)"; the port name when none is known
    int isUsb = 0;             // the port sits on USB
    std::string description;   // e.g. "USB-SERIAL CH340"; the friendly name without "(COMn)"
};

// Empties the list and fills it with the machine's serial ports in COM-number order (see
// platform/SerialPortList.h for the numbering), including the existing nodes of
// TERVANA_COM_MAP. Friendly names end in "(COMn)": a CH34x adapter is "USB-SERIAL CH340",
// other USB adapters "USB Serial Port", on-board ports "Communications Port", mapped
// entries "Serial Port". False with `error` set when the ports cannot be listed; the list
// then holds what was found.
bool ListSerialPorts(std::vector<SSerInfo>& list, std::string* error = nullptr, const std::string& sysRoot = "/sys");
