/*
 * Checks how ListSerialPorts builds its port list from a fake sysfs tree and from pseudo-terminals
 * mapped through TERVANA_COM_MAP. The fake tree comes from FakeSysfs and the pty from PtyPair.
 * ComMapScope keeps each test's map from reaching the next test. The cases cover COM numbering,
 * display names, leaving out nodes that are not ports, and failure reported through the return
 * value and the error text.
 */
#include "FakeSysfs.h"
#include "PtyPair.h"
#include "SimBus.h"

#include "comm/SerialPortInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Sets TERVANA_COM_MAP for one test and restores it after.
class ComMapScope {
public:
    // The constructor records the previous value, or its absence, before overwriting it, so the
    // destructor can put the environment back exactly.
    explicit ComMapScope(const std::string& map)
    {
        const char* old = std::getenv("TERVANA_COM_MAP");
        m_had = old != nullptr;
        m_old = old ? old : "";
        setenv("TERVANA_COM_MAP", map.c_str(), 1);
    }
    // A variable that was unset before is unset again rather than set to an empty string, so later
    // tests see no map at all.
    ~ComMapScope()
    {
        if (m_had) {
            setenv("TERVANA_COM_MAP", m_old.c_str(), 1);
        } else {
            unsetenv("TERVANA_COM_MAP");
        }
    }

private:
    // Separate from m_old because an empty old value and no old value must be restored
    // differently.
    bool m_had = false;
    std::string m_old;
};

}  // namespace

// ttyS1 and the virtual ttys are expected to be left out. The list is ordered by COM number, not
// by the order the nodes were added.
TEST(SerialPortInfo, ListsAdaptersOnBoardPortsAndMappedPorts)
{
    FakeSysfs sys;
    sys.AddOnBoardPort("ttyS0", "4");
    sys.AddOnBoardPort("ttyS1", "0");  // no UART behind it
    sys.AddOnBoardPort("ttyS3", "4");
    sys.AddUsbPort("ttyUSB1", "ftdi_sio");
    sys.AddUsbPort("ttyUSB0", "ch341-uart");
    sys.AddUsbPort("ttyACM0", "cdc_acm");
    sys.AddVirtualTty("tty0");
    sys.AddVirtualTty("console");
    PtyPair pty;
    ComMapScope map("8=" + pty.SlavePath());

    std::vector<SSerInfo> ports;
    std::string error;
    ASSERT_TRUE(ListSerialPorts(ports, &error, sys.Root())) << error;
    // On-board ttySn take COM n+1, USB adapters fill the free numbers from COM3, and the mapped
    // pty keeps COM8. Names follow the driver: ch341-uart becomes "USB-SERIAL CH340" and the
    // others "USB Serial Port".
    const struct {
        std::string path;
        const char* name;
        const char* friendlyName;
        int usb;
        const char* description;
    } expected[] = {
        {"/dev/ttyS0", "COM1", "Communications Port (COM1)", 0, "Communications Port"},
        {"/dev/ttyACM0", "COM3", "USB Serial Port (COM3)", 1, "USB Serial Port"},
        {"/dev/ttyS3", "COM4", "Communications Port (COM4)", 0, "Communications Port"},
        {"/dev/ttyUSB0", "COM5", "USB-SERIAL CH340 (COM5)", 1, "USB-SERIAL CH340"},
        {"/dev/ttyUSB1", "COM6", "USB Serial Port (COM6)", 1, "USB Serial Port"},
        {pty.SlavePath(), "COM8", "Serial Port (COM8)", 0, "Serial Port"},
    };
    ASSERT_EQ(ports.size(), std::size(expected));
    for (size_t i = 0; i < ports.size(); ++i) {
        SCOPED_TRACE(expected[i].path);
        EXPECT_EQ(ports[i].devicePath, expected[i].path);
        EXPECT_EQ(ports[i].portName, expected[i].name);
        EXPECT_EQ(ports[i].friendlyName, expected[i].friendlyName);
        EXPECT_EQ(ports[i].isUsb, expected[i].usb);
        EXPECT_EQ(ports[i].description, expected[i].description);
    }
}

// Map entries keep their numbers; ports they displace take the lowest free number from
// COM3 up, and a map entry whose node is gone is not listed.
TEST(SerialPortInfo, MapEntriesComeFirst)
{
    FakeSysfs sys;
    sys.AddOnBoardPort("ttyS0", "4");
    sys.AddUsbPort("ttyUSB0", "ch341-uart");
    PtyPair pty;
    // COM1 goes to the pty, which displaces ttyS0. COM3 names a node that does not exist, yet
    // ttyS0 gets COM4 rather than COM3, so the dead entry still holds its number.
    ComMapScope map("1=" + pty.SlavePath() + ",3=/nonexistent/pts/99");

    std::vector<SSerInfo> ports{SSerInfo{}, SSerInfo{}};  // emptied first
    ASSERT_TRUE(ListSerialPorts(ports, nullptr, sys.Root()));
    ASSERT_EQ(ports.size(), 3u);
    EXPECT_EQ(ports[0].friendlyName, "Serial Port (COM1)");
    EXPECT_EQ(ports[1].friendlyName, "Communications Port (COM4)");
    EXPECT_EQ(ports[1].devicePath, "/dev/ttyS0");
    EXPECT_EQ(ports[2].friendlyName, "USB-SERIAL CH340 (COM5)");
}

TEST(SerialPortInfo, FailureIsReportedNotThrown)
{
    // An empty root has no sysfs class tree to list. The empty map keeps ports the outer
    // environment maps from being listed.
    TempDir empty;
    ComMapScope map("");
    std::vector<SSerInfo> ports;
    std::string error;
    EXPECT_FALSE(ListSerialPorts(ports, &error, empty.Path()));
    EXPECT_TRUE(ports.empty());
    EXPECT_NE(error.find("Could not list the serial ports"), std::string::npos) << error;
}
