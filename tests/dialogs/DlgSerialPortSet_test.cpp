/*
 * Tests the serial port settings dialog and StoreSerialSettings, the function its OK relies on.
 * The dialog fills its combo boxes from fixed option lists and the global serial settings, and it
 * lists the ports that the FakeSerialPorts member reports. On OK it stores the choices field by
 * field into the g_Serial globals. It stops at the first choice it cannot take, reports that
 * choice in a message box and stays unaccepted, so fields before the refused one are already
 * stored. The fixture resets the port number and the default settings around each test because
 * those globals outlive any dialog. m_boxes records message boxes instead of showing them.
 */
#include "dialogs/DlgSerialPortSet.h"

#include "comm/ComPort.h"
#include "framework/StringTable.h"
#include "model/SerialSettings.h"

#include "DlgSystemSettingTestSupport.h"
#include "SerialPortChoiceFakePorts.h"

#include <QComboBox>

namespace {

class DlgSerialPortSetTest : public ::testing::Test, public WithCNumericAndTime {
protected:
    void SetUp() override
    {
        // No fake port uses -1, so a test can tell whether OK stored a port;
        // NoPortOnTheMachineRefusesOk expects the value to stay -1.
        g_SerialPortNumber = -1;
        SetDefaultSerialSettings();
    }
    void TearDown() override
    {
        g_SerialPortNumber = -1;
        SetDefaultSerialSettings();
    }

    FakeSerialPorts m_ports;
    MessageBoxRecorder m_boxes;
};

// Returns the item texts of a combo box in list order, so a whole box can be compared as one
// joined string.
QStringList Entries(const QComboBox* box)
{
    QStringList entries;
    for (int i = 0; i < box->count(); ++i) {
        entries << box->itemText(i);
    }
    return entries;
}

TEST_F(DlgSerialPortSetTest, OptionListsAndCurrentSettingsAreShown)
{
    g_SerialBaudRate = 9600;
    g_SerialDataBits = 7;
    // The globals hold codes, not list positions: parity 2 shows as Even here, while choosing Odd
    // stores 1 in OkStoresEveryChoice.
    g_SerialParity = 2;
    g_SerialStopBits = 1;
    CDlgSerialPortSet dlg;
    EXPECT_EQ(dlg.windowTitle(), "通讯设置");
    EXPECT_EQ(Entries(dlg.m_cbBaudRate).join(','), "115200,57600,56000,38400,19200,14400,9600,4800,2400,1200,600,300,110");
    EXPECT_EQ(Entries(dlg.m_cbDataBits).join(','), "6,7,8");
    EXPECT_EQ(Entries(dlg.m_cbParity).join(','), "None,Even,Odd");
    EXPECT_EQ(Entries(dlg.m_cbStopBits).join(','), "1,1.5,2");
    EXPECT_EQ(dlg.m_cbBaudRate->currentText(), "9600");
    EXPECT_EQ(dlg.m_cbDataBits->currentText(), "7");
    EXPECT_EQ(dlg.m_cbParity->currentText(), "Even");
    EXPECT_EQ(dlg.m_cbStopBits->currentText(), "2");
}

TEST_F(DlgSerialPortSetTest, ValueWithoutAnEntryLeavesItsBoxUnselected)
{
    g_SerialBaudRate = 12345;
    CDlgSerialPortSet dlg;
    // 12345 is in no list, so the baud box has no current item, and OK later refuses it.
    EXPECT_EQ(dlg.m_cbBaudRate->currentIndex(), -1);
    m_ports.Add(3);
    // The port added after construction reaches the box only once the list is rebuilt.
    dlg.RefreshPortList();
    dlg.OnOK();
    // Port stored, then the baud rate is refused with the focus on its box.
    EXPECT_EQ(g_SerialPortNumber, 3);
    // The refusal is the string-table entry for that id, shown with the error icon, and the dialog
    // stays unaccepted even though the port was already stored.
    EXPECT_EQ(m_boxes.LastText(), LoadQString(10431));
    EXPECT_EQ(m_boxes.boxes.back().icon, MessageIcon::Error);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

// COM10 holds "COM1" in its name: OK must still keep the program on COM1.
TEST_F(DlgSerialPortSetTest, PortWithTheCurrentNumberIsSelectedAndKept)
{
    m_ports.Add(1);
    m_ports.Add(10);
    // A fresh dialog is built after the global is set for each number, so the preselection and the
    // number kept by OK are tested for both entries.
    for (int number : {1, 10}) {
        g_SerialPortNumber = number;
        CDlgSerialPortSet dlg;
        EXPECT_EQ(Entries(dlg.m_cbPort).join(','), "Serial Port (COM1),Serial Port (COM10)");
        EXPECT_EQ(dlg.m_cbPort->currentText(), QStringLiteral("Serial Port (COM%1)").arg(number));
        dlg.OnOK();
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        EXPECT_EQ(g_SerialPortNumber, number);
    }
}

TEST_F(DlgSerialPortSetTest, OkStoresEveryChoice)
{
    m_ports.Add(4);
    m_ports.Add(7);
    g_SerialPortNumber = 7;
    CDlgSerialPortSet dlg;
    dlg.m_cbBaudRate->setCurrentText("115200");
    dlg.m_cbDataBits->setCurrentText("7");
    dlg.m_cbParity->setCurrentText("Odd");
    dlg.m_cbStopBits->setCurrentText("1.5");
    dlg.OnOK();
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g_SerialPortNumber, 7);
    EXPECT_EQ(g_SerialBaudRate, 115200);
    EXPECT_EQ(g_SerialDataBits, 7);
    EXPECT_EQ(g_SerialParity, 1);
    EXPECT_EQ(g_SerialStopBits, 0);
}

TEST_F(DlgSerialPortSetTest, NoPortOnTheMachineRefusesOk)
{
    g_SerialBaudRate = 9600;
    CDlgSerialPortSet dlg;
    // No fake port was added, so the port box is empty and OK refuses before anything is stored.
    EXPECT_EQ(dlg.m_cbPort->count(), 0);
    dlg.OnOK();
    EXPECT_EQ(m_boxes.LastText(), "请选择正确的串口号！");
    EXPECT_EQ(g_SerialPortNumber, -1);
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
}

TEST_F(DlgSerialPortSetTest, OkClosesAPortNoWorkerUses)
{
    m_ports.Add(3);
    // The check below expects OK to leave g_pComPort null, even when the record it points to has
    // no open port.
    g_pComPort = new SComPort;  // a record left without an open port
    CDlgSerialPortSet dlg;
    dlg.OnOK();
    EXPECT_EQ(g_pComPort, nullptr);
}

TEST_F(DlgSerialPortSetTest, DefaultStoresAtOnceAndKeepsThePort)
{
    m_ports.Add(3);
    g_SerialPortNumber = 3;
    g_SerialBaudRate = 9600;
    g_SerialDataBits = 7;
    g_SerialParity = 1;
    g_SerialStopBits = 1;
    g_SerialFlowControl = 1;
    {
        CDlgSerialPortSet dlg;
        // OnDefault writes the defaults into the globals at once, so the later reject does not
        // undo them; the port number stays 3.
        dlg.OnDefault();
        EXPECT_EQ(dlg.m_cbBaudRate->currentText(), "38400");
        EXPECT_EQ(dlg.m_cbDataBits->currentText(), "8");
        EXPECT_EQ(dlg.m_cbParity->currentText(), "None");
        EXPECT_EQ(dlg.m_cbStopBits->currentText(), "1");
        dlg.reject();
    }
    EXPECT_EQ(g_SerialPortNumber, 3);
    EXPECT_EQ(g_SerialBaudRate, 38400);
    EXPECT_EQ(g_SerialDataBits, 8);
    EXPECT_EQ(g_SerialParity, 0);
    EXPECT_EQ(g_SerialStopBits, 0);
    EXPECT_EQ(g_SerialFlowControl, 0);
}

TEST_F(DlgSerialPortSetTest, ArrivingAdapterRebuildsThePortList)
{
    m_ports.Add(1);
    CDlgSerialPortSet dlg;
    ASSERT_EQ(dlg.m_cbPort->count(), 1);
    m_ports.Add(5);
    // OnDeviceChange rebuilds the port list from the ports present now, so COM5, added after
    // construction, appears after COM1.
    dlg.OnDeviceChange();
    EXPECT_EQ(Entries(dlg.m_cbPort).join(','), "Serial Port (COM1),Serial Port (COM5)");
}

TEST(SerialSettingStore, StopsAtTheFirstMissingChoice)
{
    g_SerialPortNumber = -1;
    SetDefaultSerialSettings();
    // Data bits are missing, so storing stops at DataBits. The port number 12 from "(COM12)" and
    // the baud rate before that field are stored, and parity after it keeps its default.
    SerialSettingChoice choice{"USB Serial Port (COM12)", "9600", std::nullopt, "Even", "2"};
    EXPECT_EQ(StoreSerialSettings(choice), SerialSettingField::DataBits);
    EXPECT_EQ(g_SerialPortNumber, 12);
    EXPECT_EQ(g_SerialBaudRate, 9600);
    EXPECT_EQ(g_SerialParity, 0);  // not reached

    // Without a COM number in its text the port is refused first, so no later field is considered.
    choice.port = "USB Serial Port";  // no COM number
    EXPECT_EQ(StoreSerialSettings(choice), SerialSettingField::Port);
    // This plain TEST has no fixture, so it restores the globals itself for the tests after it.
    g_SerialPortNumber = -1;
    SetDefaultSerialSettings();
}

}  // namespace
