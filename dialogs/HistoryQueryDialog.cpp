/*
 * Holds the behaviour shared by the history dialogs. It loads the device list on a worker job,
 * fills the combos and shows or hides the range pickers. It reads the controls into a request,
 * reports failures in message boxes, and stores the pickers' range when the dialog closes. Jobs
 * run through StartJob, which keeps them in m_jobs. Cancelling them on close or destruction never
 * waits for them.
 */
#include "dialogs/HistoryQueryDialog.h"

#include <algorithm>

#include "dialogs/HistoryQueryControls.h"
#include "dialogs/HistoryQueryTimeRange.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "history/HistoryDbAccess.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

CHistoryQueryDialog::CHistoryQueryDialog(QWidget* parent, std::string section, DeviceListTexts texts)
    : QDialog(parent),
      m_section(std::move(section)),
      m_deviceListTexts(texts),
      m_deviceListLink(std::make_shared<DeviceListLink>(this, &CHistoryQueryDialog::OnDeviceListLoaded))
{
}

CHistoryQueryDialog::~CHistoryQueryDialog()
{
    // The link is cut before the jobs are cancelled. A device list that arrives afterwards then
    // reaches the cut link and not the destroyed dialog.
    m_deviceListLink->Cut();
    CancelJobs();
}

void CHistoryQueryDialog::CancelJobs()
{
    // Never waited for: a job ends on its own and hands its outcome to a cut link, or to this
    // dialog while it still lives.
    for (const auto& job : m_jobs) {
        job->Cancel();
    }
    // Only the dialog's references are dropped; each job keeps running until it ends on its own.
    m_jobs.clear();
}

void CHistoryQueryDialog::InitQueryControls(bool (*listDevices)(std::vector<int>&))
{
    // The two radio buttons share the dialog as parent, so checking one unchecks the other.
    connect(m_rbAllDates, &QRadioButton::clicked, this, [this] { ShowRangeControls(false); });
    connect(m_rbRange, &QRadioButton::clicked, this, [this] { ShowRangeControls(true); });
    // setChecked does not emit clicked, so the pickers are hidden by an explicit call.
    m_rbAllDates->setChecked(true);
    ShowRangeControls(false);
    const QueryTimeRange range = LoadQueryTimeRange(m_section);
    // Zeros, meaning nothing was stored, leave the pickers at the current time.
    SetPickerSeconds(m_dtStart, range.start);
    SetPickerSeconds(m_dtEnd, range.end);
    FillChannelCombo(m_cbChannel);
    m_cbDevice->setCurrentIndex(0);
    // Runs on a worker thread. Only the function pointer is captured, so the job reads nothing of
    // the dialog, and its outcome comes back through OnDeviceListLoaded.
    StartJob<CHistoryQueryDialog, LoggedDevices>(
        m_deviceListLink, [listDevices](const CHistoryJob&) { return LoadLoggedDevices(listDevices); });
}

void CHistoryQueryDialog::ShowRangeControls(bool show)
{
    for (QWidget* control : std::initializer_list<QWidget*>{m_stStart, m_stEnd, m_dtStart, m_dtEnd}) {
        control->setVisible(show);
    }
}

void CHistoryQueryDialog::OnDeviceListLoaded(LoggedDevices& devices)
{
    switch (devices.result) {
    case LoggedDevices::Result::DatabaseClosed:
        ShowError(kHistoryDbClosedId);
        return;
    case LoggedDevices::Result::Failed:
        // The ids read before the failure are kept, so a later request reports haveDeviceIds, but
        // the combo is not refilled.
        m_deviceIds = std::move(devices.ids);
        ShowReadFailure(m_deviceListTexts.failedId);
        return;
    case LoggedDevices::Result::Empty:
        m_deviceIds.clear();
        ShowError(m_deviceListTexts.emptyId);
        return;
    case LoggedDevices::Result::Loaded:
        m_deviceIds = std::move(devices.ids);
        FillDeviceCombo(m_cbDevice, m_deviceIds);
        m_cbDevice->setCurrentIndex(m_deviceListTexts.loadedIndex);
        return;
    }
}

void CHistoryQueryDialog::ShowDevicesReadAgain(const LoggedDevices& devices)
{
    // An unchanged list returns here, so the combo and the user's selection stay as they are.
    if (devices.result != LoggedDevices::Result::Loaded || devices.ids == m_deviceIds) {
        return;
    }
    // The selection is remembered by text because indexes shift when the list changes. For
    // example, ids {3,5} with "5" at index 2 become {5}, and findText finds "5" at index 1. A
    // vanished device gives -1, which max turns into 0.
    const QString selected = m_cbDevice->currentIndex() > 0 ? m_cbDevice->currentText() : QString();
    m_deviceIds = devices.ids;
    FillDeviceCombo(m_cbDevice, m_deviceIds);
    m_cbDevice->setCurrentIndex(selected.isEmpty() ? 0 : std::max(m_cbDevice->findText(selected), 0));
}

void CHistoryQueryDialog::ShowError(unsigned id)
{
    ShowPromptBox(this, LoadQString(id), MessageIcon::Error);
}

void CHistoryQueryDialog::ShowReadFailure(unsigned id)
{
    const std::string why = LastHistoryDbFailure();
    // The reason is appended only when the database layer reported one.
    const QString reason = why.empty() ? QString() : QStringLiteral("\n\n原因：") + QString::fromStdString(why);
    ShowPromptBox(this, LoadQString(id) + reason, MessageIcon::Error);
}

void CHistoryQueryDialog::ShowExportResult(bool written, size_t exported, size_t total)
{
    if (written) {
        ShowPromptBox(this, QString::fromStdString(ExportSuccessText(exported, total)), MessageIcon::Information);
    } else {
        ShowError(35018);
    }
}

void CHistoryQueryDialog::closeEvent(QCloseEvent* event)
{
    CancelJobs();
    // Both pickers are saved whatever radio button is checked.
    SaveQueryTimeRange(m_section, {PickerSeconds(m_dtStart), PickerSeconds(m_dtEnd)});
    QDialog::closeEvent(event);
}

void CHistoryQueryDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter ends the dialog as Escape does, without keeping the range.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
