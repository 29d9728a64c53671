/*
 * Runs the communication settings dialog: five combo boxes for port, baud rate, data bits, parity
 * and stop bits, filled from the option lists and the machine's serial ports and preselected from
 * the stored serial settings. OK gathers the selected texts for StoreSerialSettings, which writes
 * them box by box; a refused box leaves the dialog open with an error message and the focus on
 * that box. The defaults button stores its values at once and reselects the boxes, and a watcher
 * on /dev rebuilds the port list as device nodes change.
 */
#include "dialogs/DlgSerialPortSet.h"

#include "comm/ComPort.h"
#include "comm/SerialCommandPool.h"
#include "dialogs/SerialPortChoice.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "model/SerialSettings.h"

#include <QComboBox>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// New settings take effect when the port is next opened. Every command opens the port and
// closes it when it ends, so while the worker runs an open port belongs to the command in
// progress and is left to it; only a port that no worker can be using is closed here.
void CloseIdleComPort()
{
    if (!GetSerialCommandPool().IsRunning()) {
        CloseSharedComPort();
    }
}

// No value when nothing is selected (index -1), which StoreSerialSettings reports as the refused
// field.
std::optional<std::string> SelectedText(const QComboBox* box)
{
    if (box->currentIndex() < 0) {
        return std::nullopt;
    }
    return box->currentText().toStdString();
}

// Ends with no selection, so a setting missing from the list shows an empty box instead of the
// first entry.
void FillBox(QComboBox* box, const std::vector<std::string>& entries)
{
    box->clear();
    for (const std::string& entry : entries) {
        box->addItem(QString::fromStdString(entry));
    }
    box->setCurrentIndex(-1);
}

// Text missing from the list leaves the selection as it was, which after FillBox is none. A stored
// baud rate of 12345 is not in g_BaudRateList, so the box stays empty and OK refuses the baud
// rate.
void SelectOption(QComboBox* box, const std::vector<std::string>& entries, const std::string& text)
{
    const int index = FindOptionEntry(entries, text);
    if (index >= 0) {
        box->setCurrentIndex(index);
    }
}

QComboBox* MakeBox(QWidget* parent)
{
    auto* box = new QComboBox(parent);
    box->setMinimumWidth(220);
    return box;
}

// Each refusable field maps to its message string id; None gives 0 and is never shown, because
// OnOK accepts before reaching the message.
unsigned RefusalStringId(SerialSettingField field)
{
    switch (field) {
    case SerialSettingField::Port: return 10430;
    case SerialSettingField::BaudRate: return 10431;
    case SerialSettingField::DataBits: return 10432;
    case SerialSettingField::Parity: return 10433;
    case SerialSettingField::StopBits: return 10434;
    case SerialSettingField::None: break;
    }
    return 0;
}

}  // namespace

CDlgSerialPortSet::CDlgSerialPortSet(QWidget* parent)
    : QDialog(parent),
      m_cbPort(MakeBox(this)),
      m_cbBaudRate(MakeBox(this)),
      m_cbDataBits(MakeBox(this)),
      m_cbParity(MakeBox(this)),
      m_cbStopBits(MakeBox(this)),
      m_deviceWatch(new QFileSystemWatcher(this))
{
    // Wait cursor while ports are listed; it must be restored at the end, so an early return
    // before that would leave it set.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    setWindowTitle(QStringLiteral("通讯设置"));

    auto* grid = new QGridLayout;
    // Label and box pairs in the grid's row order.
    const std::pair<const char*, QComboBox*> rows[] = {
        {"串口:", m_cbPort},     {"波特率:", m_cbBaudRate}, {"数据位:", m_cbDataBits},
        {"校验位:", m_cbParity}, {"停止位:", m_cbStopBits},
    };
    int row = 0;
    for (const auto& [label, box] : rows) {
        grid->addWidget(new QLabel(QString::fromUtf8(label), this), row, 0);
        grid->addWidget(box, row++, 1);
    }

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    auto* defaults = new QPushButton(QStringLiteral("默认"), this);
    // Enter anywhere in the dialog clicks OK.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &CDlgSerialPortSet::OnOK);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this, &CDlgSerialPortSet::OnDefault);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // Order matters: the lists must be filled before the current settings and port can be found in
    // them as indexes.
    FillOptionLists();
    RefreshPortList();
    SelectCurrentSettings();

    // Device nodes come and go with the adapters.
    m_deviceWatch->addPath(QStringLiteral("/dev"));
    connect(m_deviceWatch, &QFileSystemWatcher::directoryChanged, this, &CDlgSerialPortSet::OnDeviceChange);
    QGuiApplication::restoreOverrideCursor();
}

void CDlgSerialPortSet::FillOptionLists()
{
    FillBox(m_cbBaudRate, g_BaudRateList);
    FillBox(m_cbDataBits, g_DataBitsList);
    FillBox(m_cbParity, g_ParityList);
    FillBox(m_cbStopBits, g_StopBitsList);
}

void CDlgSerialPortSet::RefreshPortList()
{
    std::vector<std::string> names;
    for (const SSerInfo& port : ListMachineSerialPorts()) {
        names.push_back(port.friendlyName);
    }
    m_cbPort->clear();
    for (const std::string& name : names) {
        m_cbPort->addItem(QString::fromStdString(name));
    }
    // Chosen by the stored COM number, so after a device change a port picked but not yet stored
    // is replaced by the stored one's entry.
    m_cbPort->setCurrentIndex(ChoosePortEntry(names, g_SerialPortNumber));
}

void CDlgSerialPortSet::SelectCurrentSettings()
{
    SelectOption(m_cbBaudRate, g_BaudRateList, BaudRateOptionText(g_SerialBaudRate));
    SelectOption(m_cbDataBits, g_DataBitsList, DataBitsOptionText(g_SerialDataBits));
    SelectOption(m_cbParity, g_ParityList, ParityOptionText(g_SerialParity));
    SelectOption(m_cbStopBits, g_StopBitsList, StopBitsOptionText(g_SerialStopBits));
}

void CDlgSerialPortSet::OnDeviceChange()
{
    RefreshPortList();
}

void CDlgSerialPortSet::OnOK()
{
    // Closing first makes the next command open the port with the new settings; this runs even
    // when a box is then refused.
    CloseIdleComPort();
    const SerialSettingChoice choice{SelectedText(m_cbPort), SelectedText(m_cbBaudRate), SelectedText(m_cbDataBits),
                                     SelectedText(m_cbParity), SelectedText(m_cbStopBits)};
    // Values stored before a refused field stay stored even though the dialog stays open.
    const SerialSettingField refused = StoreSerialSettings(choice);
    if (refused == SerialSettingField::None) {
        accept();
        return;
    }
    ShowPromptBox(this, LoadQString(RefusalStringId(refused)), MessageIcon::Error);
    // A port refusal, and any field without its own box, lands on the port box.
    BoxOf(refused)->setFocus();
}

void CDlgSerialPortSet::OnDefault()
{
    // The defaults are stored at once, before OK; the port box is not reselected because the
    // defaults keep the port.
    SetDefaultSerialSettings();
    SelectCurrentSettings();
}

QComboBox* CDlgSerialPortSet::BoxOf(SerialSettingField field) const
{
    switch (field) {
    case SerialSettingField::BaudRate: return m_cbBaudRate;
    case SerialSettingField::DataBits: return m_cbDataBits;
    case SerialSettingField::Parity: return m_cbParity;
    case SerialSettingField::StopBits: return m_cbStopBits;
    default: return m_cbPort;
    }
}
