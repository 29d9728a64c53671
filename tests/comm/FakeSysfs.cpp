/*
 * Builds, under a temporary root, the sysfs entries a serial port lister reads. Every port gets a
 * class/tty entry; AddPort adds a device directory linked to a driver directory. USB and on-board
 * ports differ only in device path, driver and type file, and virtual ttys get no device link.
 */
#include "FakeSysfs.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

void FakeSysfs::AddUsbPort(const std::string& tty, const std::string& driver)
{
    AddPort(tty, "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/" + tty, driver, "");
}

void FakeSysfs::AddOnBoardPort(const std::string& tty, const std::string& type)
{
    AddPort(tty, "devices/platform/serial8250/" + tty, "serial8250", type);
}

void FakeSysfs::AddVirtualTty(const std::string& tty)
{
    fs::create_directories(fs::path(Root()) / "class/tty" / tty);
}

void FakeSysfs::AddPort(const std::string& tty, const std::string& devicePath, const std::string& driver,
                        const std::string& type)
{
    const fs::path root = Root();
    const fs::path device = root / devicePath;
    const fs::path driverDir = root / "bus/drivers" / driver;
    const fs::path entry = root / "class/tty" / tty;
    fs::create_directories(device);
    fs::create_directories(driverDir);
    fs::create_directories(entry);
    // The links hold absolute paths inside the root; adding the same tty twice throws, as the
    // links already exist.
    fs::create_directory_symlink(driverDir, device / "driver");
    fs::create_directory_symlink(device, entry / "device");
    // An empty type leaves the type file out entirely.
    if (!type.empty()) {
        std::ofstream(entry / "type") << type << "\n";
    }
}
