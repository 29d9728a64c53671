/*
 * Lists serial ports from sysfs and gives each a COM number. ListSerialDevices first reserves the
 * numbers and nodes of the COM map. CollectCandidates then scans class/tty for entries with a
 * hardware device link; these are sorted by TtyName and those whose node the map already named are
 * dropped. ttySk takes k+1 when that number is free, and the rest fill the lowest free numbers
 * from 3 up. One `taken` set keeps numbers unique across all three passes, and ComPortDevicePath
 * resolves a single number the same way.
 */
#include "platform/SerialPortList.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <tuple>

namespace fs = std::filesystem;

namespace {

// The fill pass never hands out 1 or 2, even when no ttyS0 or ttyS1 claimed them.
constexpr int kFirstFreeNumber = 3;

struct TtyName {
    std::string prefix;
    int number = -1;
    std::string name;

    // Orders by prefix and then by numeric value, so ttyS10 sorts after ttyS2, unlike plain string
    // order.
    bool operator<(const TtyName& other) const
    {
        return std::tie(prefix, number, name) < std::tie(other.prefix, other.number, other.name);
    }
};

// Splits off trailing digits, e.g. "ttyUSB12" becomes prefix "ttyUSB" and number 12; a name
// without trailing digits, or with too many for an int, keeps number -1, and the full name breaks
// ties.
TtyName SplitTtyName(const std::string& name)
{
    size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1]))) {
        --digits;
    }
    TtyName result{name.substr(0, digits), -1, name};
    if (digits < name.size()) {
        std::from_chars(name.data() + digits, name.data() + name.size(), result.number);
    }
    return result;
}

// Gives an empty string when the file is missing or unreadable.
std::string ReadFirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// Resolves the sysfs link to its real path; any component beginning with "usb" marks the device as
// USB, and a path that cannot be resolved counts as on-board.
bool HasUsbAncestor(const fs::path& device)
{
    std::error_code ec;
    const fs::path real = fs::canonical(device, ec);
    if (ec) {
        return false;
    }
    for (const auto& part : real) {
        if (part.string().rfind("usb", 0) == 0) {
            return true;
        }
    }
    return false;
}

// A sysfs tty that is a serial port, numbered later.
struct Candidate {
    TtyName name;
    SerialDevice device;
};

bool CollectCandidates(const fs::path& ttyClass, std::vector<Candidate>& found, std::string& error)
{
    std::error_code ec;
    fs::directory_iterator it(ttyClass, ec);
    if (ec) {
        error = "cannot read " + ttyClass.string() + ": " + ec.message();
        return false;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            error = "cannot read " + ttyClass.string() + ": " + ec.message();
            return false;
        }
        const fs::path entry = it->path();
        const fs::path device = entry / "device";
        std::error_code missing;
        if (!fs::exists(device, missing)) {
            continue;  // consoles, pseudo-terminals and other ttys without hardware
        }
        const std::string name = entry.filename().string();
        const TtyName parts = SplitTtyName(name);
        if (parts.prefix == "ttyS" && ReadFirstLine(entry / "type") == "0") {
            continue;  // an 8250 slot without a UART behind it
        }
        Candidate c{parts, {}};
        c.device.node = "/dev/" + name;
        c.device.kind = HasUsbAncestor(device) ? SerialDeviceKind::Usb : SerialDeviceKind::OnBoard;
        std::error_code noDriver;
        // A missing driver link sets noDriver and yields an empty path, so the driver name stays
        // empty.
        c.device.driver = fs::read_symlink(device / "driver", noDriver).filename().string();
        found.push_back(std::move(c));
    }
    return true;
}

}  // namespace

// Items are split on commas and need digits before '=' and a non-empty path after it, e.g.
// "3=/dev/pts/7,x=/a,0=/b,4=" yields only (3, "/dev/pts/7").
std::vector<std::pair<int, std::string>> ParseComMap(std::string_view text)
{
    std::vector<std::pair<int, std::string>> entries;
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        // With no comma left, this was the last item and the empty text ends the loop.
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const size_t equals = item.find('=');
        if (equals == std::string_view::npos || equals + 1 >= item.size()) {
            continue;
        }
        int number = 0;
        const auto [end, ec] = std::from_chars(item.data(), item.data() + equals, number);
        if (ec != std::errc() || end != item.data() + equals || number <= 0) {
            continue;
        }
        entries.emplace_back(number, std::string(item.substr(equals + 1)));
    }
    return entries;
}

bool ListSerialDevices(const std::string& sysRoot, std::string_view comMap, std::vector<SerialDevice>& devices,
                       std::string& error)
{
    devices.clear();
    std::set<int> taken;
    std::set<std::string> mappedNodes;
    for (const auto& [number, node] : ParseComMap(comMap)) {
        if (!taken.insert(number).second) {
            continue;  // the first entry of a number wins
        }
        mappedNodes.insert(node);
        // A mapped number and node stay reserved even when the node does not exist, so that node
        // is also kept out of the sysfs numbering.
        if (access(node.c_str(), F_OK) == 0) {
            devices.push_back({number, node, SerialDeviceKind::Mapped, {}});
        }
    }

    std::vector<Candidate> candidates;
    // A failed scan does not stop the numbering: whatever candidates were collected are still
    // numbered, and the failure is returned at the end.
    const bool ok = CollectCandidates(fs::path(sysRoot) / "class" / "tty", candidates, error);
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.name < b.name; });
    std::erase_if(candidates, [&](const Candidate& c) { return mappedNodes.count(c.device.node) > 0; });

    // These pointers into `candidates` stay valid because the vector is not resized after
    // erase_if.
    std::vector<Candidate*> unnumbered;
    for (Candidate& c : candidates) {
        // For example, ttyS0 gives 1 and ttyS4 gives 5; if the map already took 5, ttyS4 joins the
        // unnumbered list. ttyUSB names always get 0 here.
        const int natural = c.name.prefix == "ttyS" && c.name.number >= 0 ? c.name.number + 1 : 0;
        if (natural > 0 && taken.insert(natural).second) {
            c.device.comNumber = natural;
        } else {
            unnumbered.push_back(&c);
        }
    }
    int next = kFirstFreeNumber;
    // With 1, 3 and 5 taken, unnumbered ttyACM0 and ttyUSB0 receive 4 and 6.
    for (Candidate* c : unnumbered) {
        while (taken.count(next) > 0) {
            ++next;
        }
        c->device.comNumber = next;
        taken.insert(next);
    }
    for (Candidate& c : candidates) {
        devices.push_back(std::move(c.device));
    }
    std::stable_sort(devices.begin(), devices.end(),
                     [](const SerialDevice& a, const SerialDevice& b) { return a.comNumber < b.comNumber; });
    return ok;
}

std::string ComMapFromEnvironment()
{
    const char* text = std::getenv("TERVANA_COM_MAP");
    return text ? std::string(text) : std::string();
}

// The map is checked first, so a mapped number resolves without reading sysfs; otherwise /sys is
// listed with the same map, and listing errors only leave the result empty.
std::string ComPortDevicePath(int comNumber)
{
    if (comNumber <= 0) {
        return {};
    }
    const std::string comMap = ComMapFromEnvironment();
    for (const auto& [number, node] : ParseComMap(comMap)) {
        if (number == comNumber) {
            return node;  // also when the node is gone: opening it then names it in the error
        }
    }
    std::vector<SerialDevice> devices;
    std::string error;
    ListSerialDevices("/sys", comMap, devices, error);
    for (const SerialDevice& device : devices) {
        if (device.comNumber == comNumber) {
            return device.node;
        }
    }
    return {};
}
