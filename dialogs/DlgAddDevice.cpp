/*
 * Builds the device edit dialog in code from three grouped fields, OK and Close, and a key filter.
 * OnOK checks the texts with CheckDeviceEntries, shows the matching prompt and focuses that field.
 * Once the entries pass, it writes them into the device with ApplyDeviceEntries and accepts.
 * Choosing a listed model puts that prototype's station into the station edit.
 */
#include "dialogs/DlgAddDevice.h"

#include "dialogs/DlgAddDeviceKeys.h"
#include "dialogs/DlgAddDeviceValues.h"
#include "dialogs/DlgSetChartUpDown.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A group with one labelled field.
QGroupBox* MakeGroup(const char* title, const char* label, QLayout* field, QWidget* parent)
{
    // The group parents the label and grid, and the caller's field layout is moved into the grid's
    // second column.
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    auto* grid = new QGridLayout(group);
    grid->addWidget(new QLabel(QString::fromUtf8(label), group), 0, 0);
    grid->addLayout(field, 0, 1);
    // Only the field column stretches, so the label keeps its natural width.
    grid->setColumnStretch(1, 1);
    return group;
}

QLayout* Row(std::initializer_list<QWidget*> widgets)
{
    auto* row = new QHBoxLayout;
    // With zero spacing the station edit and its up-down control sit flush together.
    row->setSpacing(0);
    for (QWidget* widget : widgets) {
        row->addWidget(widget);
    }
    return row;
}

}  // namespace

CDlgAddDevice::CDlgAddDevice(std::shared_ptr<CDevice> device, QWidget* parent,
                             std::vector<std::shared_ptr<const CDevice>> prototypes)
    : QDialog(parent),
      m_edName(new QLineEdit(this)),
      m_cbModel(new QComboBox(this)),
      m_edStation(new QLineEdit(this)),
      m_spinStation(new CUpDownCtrl(m_edStation, this)),
      m_btnOK(new QPushButton(QStringLiteral("确定"), this)),
      m_pDevice(std::move(device)),
      m_prototypes(std::move(prototypes))
{
    m_cbModel->setEditable(true);
    // The box is editable so an unlisted model can be typed. NoInsert keeps typed text out of the
    // list, so item indexes stay aligned with m_prototypes as OnModelChosen requires.
    m_cbModel->setInsertPolicy(QComboBox::NoInsert);
    m_cbModel->setMinimumWidth(180);
    for (const auto& prototype : m_prototypes) {
        m_cbModel->addItem(QString::fromStdString(prototype->m_strModelCode));
    }
    // activated comes only from a user choice, not from setEditText, so loading the device's model
    // below leaves its station alone.
    connect(m_cbModel, &QComboBox::activated, this, &CDlgAddDevice::OnModelChosen);
    m_spinStation->SetRange32(static_cast<int>(kMinDeviceStation), static_cast<int>(kMaxDeviceStation));

    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    for (QPushButton* button : {m_btnOK, close}) {
        // With no auto-default button, Enter reaches OnOK only through the key filter below.
        button->setAutoDefault(false);
    }
    connect(m_btnOK, &QPushButton::clicked, this, &CDlgAddDevice::OnOK);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnOK);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeGroup("别名", "设备名称:", Row({m_edName}), this));
    layout->addWidget(MakeGroup("型号", "设备型号:", Row({m_cbModel}), this));
    layout->addWidget(MakeGroup("通讯", "设备站号:", Row({m_edStation, m_spinStation}), this));
    layout->addLayout(buttons);

    // The filter is a child of the dialog and is deleted with it. Escape is swallowed on every
    // watched widget, so the dialog closes only through OK or Close.
    auto* keys = new CEnterEscapeFilter(this, [this] { OnOK(); });
    for (QObject* widget : std::initializer_list<QObject*>{this, m_edName, m_cbModel, m_edStation, m_btnOK, close}) {
        keys->Watch(widget);
    }
    // An editable combo receives keys in its own line edit, which must be watched too. lineEdit()
    // is null for a non-editable box.
    if (m_cbModel->lineEdit()) {
        keys->Watch(m_cbModel->lineEdit());
    }

    setWindowTitle(LoadQString(10448));
    // Without a device the fields start empty.
    if (m_pDevice) {
        m_edName->setText(QString::fromStdString(m_pDevice->GetShowName()));
        m_cbModel->setEditText(QString::fromStdString(m_pDevice->m_strModelCode));
        // Only the station's low byte is shown.
        m_spinStation->SetPos32(m_pDevice->m_nStation & 0xFF);
    }
}

void CDlgAddDevice::OnOK()
{
    const std::string name = m_edName->text().toStdString();
    const std::string station = m_edStation->text().toStdString();
    // Checks run in the order name, then station, and the first refusal wins.
    switch (CheckDeviceEntries(name, station)) {
    case DeviceEntryField::NameMissing:
        ShowPromptBox(this, LoadQString(10436), MessageIcon::Information);
        m_edName->setFocus();
        return;
    case DeviceEntryField::StationMissing:
        ShowPromptBox(this, LoadQString(10437), MessageIcon::Information);
        m_edStation->setFocus();
        return;
    case DeviceEntryField::StationTooHigh:
        // The refusal text is a format string filled with kMaxDeviceStation.
        ShowPromptBox(this, QString::asprintf(LoadString(10438).c_str(), kMaxDeviceStation), MessageIcon::Information);
        m_edStation->setFocus();
        return;
    case DeviceEntryField::None: break;
    }
    // With no device, entries that pass are written nowhere and the dialog stays open.
    if (!m_pDevice) {
        return;
    }
    // The model is the combo's current text, chosen or typed. A typed model that matches no
    // prototype keeps the device's other data.
    ApplyDeviceEntries(*m_pDevice, name, m_cbModel->currentText().toStdString(), station, m_prototypes);
    accept();
}

void CDlgAddDevice::OnModelChosen(int index)
{
    // An index of -1 or one past the prototypes changes nothing.
    if (index >= 0 && index < static_cast<int>(m_prototypes.size())) {
        m_edStation->setText(QString::number(m_prototypes[static_cast<size_t>(index)]->m_nStation));
    }
}
