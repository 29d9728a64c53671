/*
 * Builds the serial-port list from the platform's device listing. ListSerialDevices supplies each
 * device's node, kind and COM number, using the COM map read from the environment. Each device
 * becomes one SSerInfo: the port name is "COM" plus the number, and the friendly name is a stem
 * chosen by kind with the port name in parentheses. The description is the friendly name with that
 * parenthesised part cut off again. Devices already found are returned even when the listing
 * reports failure.
 */
#include "comm/SerialPortInfo.h"

#include "platform/SerialPortList.h"

namespace {

std::string FriendlyNameStem(const SerialDevice& device)
{
    // Every enumerator returns inside the switch, so the fallback after it is reached only for a
    // value outside the enum.
    switch (device.kind) {
    case SerialDeviceKind::Mapped: return "Serial Port";
    case SerialDeviceKind::OnBoard: return "Communications Port";
    // A USB device bound to the ch341-uart driver gets its own stem; every other USB device shares
    // the generic one.
    case SerialDeviceKind::Usb: return device.driver == "ch341-uart" ? "USB-SERIAL CH340" : "USB Serial Port";
    }
    return "Serial Port";
}

// A description taken from the friendly name loses a trailing part in parentheses.
std::string DescriptionFromFriendlyName(const std::string& friendlyName)
{
    // find(')') finds the first ')', so a name with an earlier ')' keeps its suffix.
    const size_t open = friendlyName.find(" (");
    const size_t close = friendlyName.find(')');
    // The cut needs a " (" that is not at the start and a first ')' that is the last character.
    // For example, "USB Serial Port (COM3)" gives "USB Serial Port".
    if (open != std::string::npos && open > 0 && close == friendlyName.size() - 1) {
        return friendlyName.substr(0, open);
    }
    return friendlyName;
}

}  // namespace

bool ListSerialPorts(std::vector<SSerInfo>& list, std::string* error, const std::string& sysRoot)
{
    // The list is cleared first, so a failed call never leaves stale entries from an earlier one.
    list.clear();
    std::vector<SerialDevice> devices;
    std::string failure;
    const bool ok = ListSerialDevices(sysRoot, ComMapFromEnvironment(), devices, failure);
    for (const SerialDevice& device : devices) {
        SSerInfo info;
        info.devicePath = device.node;
        info.portName = "COM" + std::to_string(device.comNumber);
        info.friendlyName = FriendlyNameStem(device) + " (" + info.portName + ")";
        info.isUsb = device.kind == SerialDeviceKind::Usb ? 1 : 0;
        info.description = DescriptionFromFriendlyName(info.friendlyName);
        list.push_back(std::move(info));
    }
    // `error` is optional, and the list stays filled with whatever was found even when `ok` is
    // false.
    if (!ok && error) {
        *error = "Could not list the serial ports: " + failure;
    }
    return ok;
}
