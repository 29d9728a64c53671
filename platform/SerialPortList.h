#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The serial devices of the machine and the COM numbers they answer to.
//
// COM numbers follow one rule:
// 1. Entries of the environment variable TERVANA_COM_MAP ("3=/dev/pts/7,4=/dev/ttyUSB1")
//    keep their numbers; a device node named there is not numbered again below.
// 2. An on-board port /dev/ttySk that has hardware behind it (its sysfs "type" is not 0)
//    is COM(k + 1).
// 3. Every other serial device (USB adapters ttyUSBk and ttyACMk, on-board ports of other
//    names, and on-board ports whose number rule 1 took) takes the lowest free number
//    from COM3 up, in the order of the device names (name, then number: ttyACM0, ttyACM1,
//    ..., ttyUSB0, ttyUSB1, ...).

enum class SerialDeviceKind { OnBoard, Usb, Mapped };

struct SerialDevice {
    int comNumber = 0;
    std::string node;    // device node, e.g. /dev/ttyUSB0
    SerialDeviceKind kind = SerialDeviceKind::OnBoard;
    std::string driver;  // kernel driver of the port, e.g. "ch341-uart"; empty for mapped entries
};

// The pairs of a TERVANA_COM_MAP text in order; entries that are not "number=path" with a
// number above 0 are skipped.
std::vector<std::pair<int, std::string>> ParseComMap(std::string_view text);

// The serial devices under the sysfs root (normally "/sys") plus the existing nodes of
// `comMap`, numbered by the rule above and sorted by COM number. False with `error` set
// when the tty class cannot be read; `devices` then holds the mapped entries.
bool ListSerialDevices(const std::string& sysRoot, std::string_view comMap, std::vector<SerialDevice>& devices,
                       std::string& error);

// The text of TERVANA_COM_MAP, empty when it is not set.
std::string ComMapFromEnvironment();

// The device node of COM `comNumber` by the rule above on this machine; empty when there
// is none.
std::string ComPortDevicePath(int comNumber);
