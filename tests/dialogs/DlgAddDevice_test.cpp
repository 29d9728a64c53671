/*
 * Tests the device entry dialog and the free function that checks a name and a station text. The
 * dialog shows a shared CDevice, refuses bad entries with a message box, and writes the device
 * back on OK, Enter or the OK button. Each fixture test gets a fresh device from MakeDevice and a
 * recorder of the boxes the dialog raises, so a test reads the last box text. Prototype devices
 * passed to the constructor fill the model list and supply model data and a station.
 */
#include "dialogs/DlgAddDevice.h"

#include "dialogs/DlgAddDeviceValues.h"
#include "dialogs/DlgSetChartUpDown.h"
#include "framework/StringTable.h"

#include "DlgSystemSettingTestSupport.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Two used channels and a model code, but no prototypes. The station 0x105 (261) has bits above
// the low byte, so the tests can tell the dialog's value (low byte 5) from an unchanged device
// (still 0x105).
std::shared_ptr<CDevice> MakeDevice()
{
    auto device = std::make_shared<CDevice>();
    device->SetShowName("炉温一号");
    device->SetDeviceName("6A01");
    device->m_strModelCode = "6A01";
    device->m_nChannelCount = 2;
    device->m_bChannelUsed[0] = true;
    device->m_bChannelUsed[1] = true;
    device->m_nStation = 0x105;  // the edit shows the low 8 bits
    return device;
}

// Sends only a key press, and sends it synchronously, so its effect (a refusal box, accept or
// close) is visible as soon as the call returns.
void PressKey(QWidget* widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
}

class DlgAddDeviceTest : public ::testing::Test, public WithCNumericAndTime {
protected:
    std::shared_ptr<CDevice> m_device = MakeDevice();
    MessageBoxRecorder m_boxes;
};

// Stations 1 to 252 are taken, with spaces around them trimmed. An empty name is reported before
// the station is looked at. "0", and text that is not wholly a number, count as a missing station
// rather than a wrong one.
TEST(DeviceEntries, StationAndNameChecks)
{
    const struct {
        const char* name;
        const char* station;
        DeviceEntryField refused;
    } cases[] = {
        {"a", "252", DeviceEntryField::None},           {"a", "1", DeviceEntryField::None},
        {"a", " 7 ", DeviceEntryField::None},           {"a", "253", DeviceEntryField::StationTooHigh},
        {"a", "-1", DeviceEntryField::StationTooHigh},  {"a", "", DeviceEntryField::StationMissing},
        {"", "", DeviceEntryField::NameMissing},        {"a", "0", DeviceEntryField::StationMissing},
        {"a", "abc", DeviceEntryField::StationMissing}, {"a", "12abc", DeviceEntryField::StationMissing},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckDeviceEntries(c.name, c.station), c.refused) << c.name << "/" << c.station;
    }
}

TEST_F(DlgAddDeviceTest, ShowsTheDevice)
{
    CDlgAddDevice dlg(m_device, nullptr);
    EXPECT_EQ(dlg.windowTitle(), "编辑设备");
    EXPECT_EQ(dlg.m_edName->text(), "炉温一号");
    EXPECT_EQ(dlg.m_cbModel->currentText(), "6A01");
    EXPECT_EQ(dlg.m_cbModel->count(), 0);
    EXPECT_EQ(dlg.m_edStation->text(), "5");
}

TEST_F(DlgAddDeviceTest, RefusalsKeepTheDeviceAndTheDialog)
{
    CDlgAddDevice dlg(m_device, nullptr);
    // Entry 0 clears the name instead of setting a station. The other entries are station texts
    // tried in turn with the new name, and each is refused with its own information box.
    const std::pair<const char*, const char*> entries[] = {
        {"", "请输入设备名称！"},
        {"253", "站号不能超过 252，请重新输入！"},
        {"-1", "站号不能超过 252，请重新输入！"},
        {"", "请输入设备站号！"},
    };
    dlg.m_edName->clear();
    dlg.OnOK();
    EXPECT_EQ(m_boxes.LastText(), entries[0].second);
    dlg.m_edName->setText("新名称");
    for (size_t i = 1; i < std::size(entries); ++i) {
        dlg.m_edStation->setText(entries[i].first);
        dlg.OnOK();
        EXPECT_EQ(m_boxes.LastText(), QString::fromUtf8(entries[i].second));
        EXPECT_EQ(m_boxes.boxes.back().icon, MessageIcon::Information);
    }
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_EQ(m_device->GetShowName(), "炉温一号");
    EXPECT_EQ(m_device->m_nStation, 0x105);
}

// Station 0 is the bus's broadcast address: a device there would never answer, and every
// write to it would reach all units.
TEST_F(DlgAddDeviceTest, StationThatIsNoNumberOrZeroIsRefusedWithTheFocusOnIt)
{
    CDlgAddDevice dlg(m_device, nullptr);
    dlg.show();
    for (const char* station : {"abc", "0", "3x", "1.5"}) {
        // The focus is moved away first, so finding it on the station edit afterwards shows that
        // the refusal put it there.
        dlg.m_edName->setFocus();
        dlg.m_edStation->setText(station);
        PressKey(dlg.m_edStation, Qt::Key_Return);
        EXPECT_EQ(m_boxes.LastText(), "请输入设备站号！") << station;
        EXPECT_EQ(dlg.focusWidget(), dlg.m_edStation) << station;
        EXPECT_TRUE(dlg.isVisible());
    }
    EXPECT_EQ(m_device->m_nStation, 0x105);
    dlg.m_edStation->setText("1");
    dlg.m_spinStation->Step(-1);  // the arrows stop at station 1
    EXPECT_EQ(dlg.m_edStation->text(), "1");
}

TEST_F(DlgAddDeviceTest, EnterStoresNameModelAndStation)
{
    CDlgAddDevice dlg(m_device, nullptr);
    dlg.show();
    dlg.m_edName->setText("二号炉");
    dlg.m_cbModel->setEditText("6B02");
    dlg.m_edStation->setText("252");
    PressKey(dlg.m_edStation, Qt::Key_Return);
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_device->GetShowName(), "二号炉");
    EXPECT_EQ(m_device->GetDeviceName(), "6B02");
    EXPECT_EQ(m_device->m_strModelCode, "6B02");
    EXPECT_EQ(m_device->m_nStation, 252);
    // The station is copied into each channel as well as into the device.
    EXPECT_EQ(m_device->m_channels[1].m_nStation, 252u);
    EXPECT_EQ(m_device->m_nChannelCount, 2u);  // no prototype: the model data stays
}

TEST_F(DlgAddDeviceTest, EscapeDoesNotCloseAndOkIsUsable)
{
    CDlgAddDevice dlg(m_device, nullptr);
    dlg.show();
    PressKey(dlg.m_edName, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(dlg.m_btnOK->isEnabled());
    dlg.m_btnOK->click();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(DlgAddDeviceTest, PrototypeOfTheModelGivesItsDataAndStation)
{
    auto prototype = std::make_shared<CDevice>();
    prototype->m_strModelCode = "6C08";
    prototype->m_nChannelCount = 8;
    prototype->m_nStation = 17;
    prototype->m_nPVAddr = 0x40;
    // The third argument lists prototype devices, and the model combo lists the prototype.
    // Activating it loads the prototype's station into the edit, and OK copies its channel data
    // and PV address but keeps the entered name.
    CDlgAddDevice dlg(m_device, nullptr, {prototype});
    ASSERT_EQ(dlg.m_cbModel->count(), 1);
    dlg.m_cbModel->setCurrentIndex(0);
    emit dlg.m_cbModel->activated(0);
    EXPECT_EQ(dlg.m_edStation->text(), "17");
    dlg.OnOK();
    EXPECT_EQ(m_device->m_nChannelCount, 8u);
    EXPECT_EQ(m_device->m_nPVAddr, 0x40);
    EXPECT_EQ(m_device->GetShowName(), "炉温一号");
    EXPECT_EQ(m_device->m_nStation, 17);
}

}  // namespace
