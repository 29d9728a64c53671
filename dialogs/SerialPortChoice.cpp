/*
 * Picks the serial port to use. Friendly names are judged real adapters or not, and the COM number
 * is cut out of them. A listing of the machine's ports, rooted at a sysfs path that tests can
 * move, feeds the choice of the first real adapter. ChoosePortEntry applies the same rules to a
 * port box's entries.
 */
#include "dialogs/SerialPortChoice.h"

#include "platform/Win32Number.h"

#include <algorithm>
#include <cctype>
#include <mutex>

namespace {

// Guards g_sysRoot between the setter and the listing.
std::mutex g_sysRootMutex;
std::string g_sysRoot = "/sys";

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

}  // namespace

bool IsRealSerialPort(const std::string& name)
{
    const std::string lower = Lowered(name);
    // "virtual" is tested first, so "Virtual Serial Port" is rejected although it contains "serial
    // port".
    if (lower.empty() || Contains(lower, "virtual")) {
        return false;
    }
    return Contains(lower, "ch340") || Contains(lower, "usb serial port") || Contains(lower, "serial port");
}

std::string ExtractComNumber(const std::string& name)
{
    const size_t open = name.find("(COM");
    if (open == std::string::npos) {
        return {};
    }
    // Skips the four characters of "(COM"; "Port (COM)" gives an empty number.
    const size_t start = open + 4;
    const size_t close = name.find(')', start);
    if (close == std::string::npos) {
        return {};
    }
    return name.substr(start, close - start);
}

std::vector<SSerInfo> ListMachineSerialPorts()
{
    std::string root;
    {
        std::lock_guard lock(g_sysRootMutex);
        // Copied under the lock, so the listing runs without holding it.
        root = g_sysRoot;
    }
    std::vector<SSerInfo> ports;
    ListSerialPorts(ports, nullptr, root);
    return ports;
}

void SetSerialPortSysRootForTests(const std::string& root)
{
    std::lock_guard lock(g_sysRootMutex);
    g_sysRoot = root.empty() ? "/sys" : root;
}

int FindFirstRealComPort(const std::vector<SSerInfo>& ports)
{
    for (const SSerInfo& port : ports) {
        if (!port.friendlyName.empty() && IsRealSerialPort(port.friendlyName)) {
            // A name with no COM number gives an empty text, which becomes 0.
            return AtoI32(ExtractComNumber(port.friendlyName).c_str());
        }
    }
    return -1;
}

int FindFirstRealComPort()
{
    return FindFirstRealComPort(ListMachineSerialPorts());
}

int ChoosePortEntry(const std::vector<std::string>& names, int portNumber)
{
    if (portNumber != -1) {
        const std::string wanted = std::to_string(portNumber);
        // Searched from the end, so among entries with the same COM number the last one wins.
        for (size_t i = names.size(); i-- > 0;) {
            if (ExtractComNumber(names[i]) == wanted) {
                return static_cast<int>(i);
            }
        }
    }
    if (names.empty()) {
        return -1;
    }
    const auto real = std::find_if(names.begin(), names.end(), IsRealSerialPort);
    // With no number wanted, or none matching, the first real adapter is taken, else entry 0.
    return real == names.end() ? 0 : static_cast<int>(real - names.begin());
}
