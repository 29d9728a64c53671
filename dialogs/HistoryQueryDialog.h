#pragma once
#include "dialogs/HistoryQuery.h"
#include "dialogs/HistoryQueryControls.h"
#include "dialogs/HistoryJobLink.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

#include <memory>
#include <string>
#include <vector>

class QDateTimeEdit;
class QLabel;

// What the history-curve and alarm-log dialogs have in common: the device and channel combos,
// the all-dates/range choice with its pickers (kept in a section of "setting.ini" on close),
// the device list loaded on a worker thread, and the 查询 button that is disabled while a query
// runs. The dialogs create the controls at their own places and then call InitQueryControls().
class CHistoryQueryDialog : public QDialog {
    Q_OBJECT

public:
    // What the dialog shows once the device list is in.
    struct DeviceListTexts {
        unsigned failedId;  // the list could not be read
        unsigned emptyId;   // no device was logged
        int loadedIndex;    // the device entry selected after loading
    };

    ~CHistoryQueryDialog() override;

    // The controls, for the tests.
    QComboBox* DeviceCombo() const { return m_cbDevice; }
    QComboBox* ChannelCombo() const { return m_cbChannel; }
    QPushButton* QueryButton() const { return m_btnQuery; }
    QPushButton* ExportButton() const { return m_btnExport; }
    QRadioButton* AllDatesRadio() const { return m_rbAllDates; }
    QRadioButton* RangeRadio() const { return m_rbRange; }
    QDateTimeEdit* StartPicker() const { return m_dtStart; }
    QDateTimeEdit* EndPicker() const { return m_dtEnd; }

protected:
    // `section` keeps the time range in "setting.ini".
    CHistoryQueryDialog(QWidget* parent, std::string section, DeviceListTexts texts);

    // Once the controls exist: all dates chosen, the stored range in the pickers, the channels
    // listed and the device list loading through `listDevices`.
    void InitQueryControls(bool (*listDevices)(std::vector<int>&));
    // Disables 查询 and runs `work` as a history job; the outcome's handler enables it again.
    template <class Receiver, class Outcome>
    std::shared_ptr<CHistoryJob> StartQuery(std::shared_ptr<HistoryQueryLink<Receiver, Outcome>> link,
                                            std::function<Outcome(const CHistoryJob&)> work)
    {
        m_btnQuery->setEnabled(false);
        return StartJob<Receiver, Outcome>(std::move(link), std::move(work));
    }
    // Runs `work` as a history job of this dialog: closing the dialog cancels it.
    template <class Receiver, class Outcome>
    std::shared_ptr<CHistoryJob> StartJob(std::shared_ptr<HistoryQueryLink<Receiver, Outcome>> link,
                                          std::function<Outcome(const CHistoryJob&)> work)
    {
        auto job = StartHistoryJob<Receiver, Outcome>(std::move(link), std::move(work));
        std::erase_if(m_jobs, [](const auto& done) { return done->IsDone(); });
        m_jobs.push_back(job);
        return job;
    }
    // Cancels the dialog's jobs without waiting for them.
    void CancelJobs();
    // A request (HistoryQueryRequest or AlarmQueryRequest) with what the shared controls show.
    template <class Request>
    Request ReadSharedRequest() const
    {
        Request request;
        request.haveDeviceIds = !m_deviceIds.empty();
        request.deviceIndex = m_cbDevice->currentIndex();
        request.deviceText = m_cbDevice->currentText().toStdString();
        request.channelIndex = m_cbChannel->currentIndex();
        request.channelText = m_cbChannel->currentText().toStdString();
        request.range = m_rbRange->isChecked();
        request.start = PickerSeconds(m_dtStart);
        request.end = PickerSeconds(m_dtEnd);
        return request;
    }
    // A device list read again: the combo shows it, keeping the device selected when it is
    // still listed and "全部" otherwise. A list that failed or came empty changes nothing.
    void ShowDevicesReadAgain(const LoggedDevices& devices);
    void ShowError(unsigned id);
    // A failed read of the database: the box of `id` with why the read failed.
    void ShowReadFailure(unsigned id);
    // The prompt after an export to .xls that wrote `exported` of the `total` rows.
    void ShowExportResult(bool written, size_t exported, size_t total);

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    std::vector<int> m_deviceIds;
    QDateTimeEdit* m_dtStart = nullptr;
    QDateTimeEdit* m_dtEnd = nullptr;
    QComboBox* m_cbDevice = nullptr;
    QComboBox* m_cbChannel = nullptr;
    QPushButton* m_btnQuery = nullptr;
    QPushButton* m_btnExport = nullptr;
    QRadioButton* m_rbAllDates = nullptr;
    QRadioButton* m_rbRange = nullptr;
    QLabel* m_stEnd = nullptr;
    QLabel* m_stStart = nullptr;

private:
    using DeviceListLink = HistoryQueryLink<CHistoryQueryDialog, LoggedDevices>;

    // The pickers and their labels show only with 指定范围.
    void ShowRangeControls(bool show);
    void OnDeviceListLoaded(LoggedDevices& devices);

    std::vector<std::shared_ptr<CHistoryJob>> m_jobs;
    std::string m_section;
    DeviceListTexts m_deviceListTexts;
    std::shared_ptr<DeviceListLink> m_deviceListLink;
};
