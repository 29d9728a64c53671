#pragma once
#include "dialogs/AlarmQuery.h"
#include "dialogs/HistoryQuery.h"
#include "dialogs/HistoryQueryThread.h"
#include "dialogs/XlsExport.h"

#include <QDialog>

#include <array>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The alarm-log dialog: the logged alarm events of a device and channel (or all), over all
// dates or a time range, of chosen alarm types, listed one row each and exported to .xls.
// The device list and every query run on short-lived worker threads; their outcomes are
// applied here on the UI thread. Modal: built on the caller's stack and run with exec().
class CDlgHistoryAlarm : public QDialog {
    Q_OBJECT

public:
    explicit CDlgHistoryAlarm(QWidget* parent = nullptr);
    ~CDlgHistoryAlarm() override;

    // The controls, for the tests.
    QComboBox* DeviceCombo() const { return m_cbDevice; }
    QComboBox* ChannelCombo() const { return m_cbChannel; }
    QPushButton* QueryButton() const { return m_btnQuery; }
    QPushButton* ExportButton() const { return m_btnExport; }
    QRadioButton* AllDatesRadio() const { return m_rbAllDates; }
    QRadioButton* RangeRadio() const { return m_rbRange; }
    QDateTimeEdit* StartPicker() const { return m_dtStart; }
    QDateTimeEdit* EndPicker() const { return m_dtEnd; }
    QTreeWidget* List() const { return m_list; }
    // 0 is 全部报警, 1 to 7 the boxes of alarm types 1 to 7.
    QCheckBox* AlarmTypeBox(int index) const { return m_chkAlarmType[index]; }
    // The headings and rows of the list, as the export writes them.
    XlsListContent ListContent() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    using DeviceListLink = HistoryQueryLink<CDlgHistoryAlarm, LoggedDevices>;
    using QueryLink = HistoryQueryLink<CDlgHistoryAlarm, AlarmQueryOutcome>;

    void CreateControls();
    void InitControls();
    void LoadTimeRange();
    void SaveTimeRange();
    void OnRadioAllDates();
    void OnRadioRange();
    void ShowRangeControls(bool show);
    void OnAllAlarmTypes();
    void OnAlarmType();
    void OnQuery();
    AlarmQueryRequest ReadQueryRequest() const;
    void OnDeviceListLoaded(LoggedDevices& devices);
    void OnQueryFinished(AlarmQueryOutcome& outcome);
    void FillList(const std::vector<AlarmRecord>& records);
    void OnExportXls();

    std::vector<int> m_deviceIds;
    QDateTimeEdit* m_dtStart = nullptr;
    QDateTimeEdit* m_dtEnd = nullptr;
    QComboBox* m_cbDevice = nullptr;
    QComboBox* m_cbChannel = nullptr;
    QPushButton* m_btnQuery = nullptr;
    QPushButton* m_btnExport = nullptr;
    QRadioButton* m_rbAllDates = nullptr;
    QRadioButton* m_rbRange = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_stEnd = nullptr;
    QLabel* m_stStart = nullptr;
    std::array<QCheckBox*, 1 + kAlarmTypeBoxCount> m_chkAlarmType{};
    std::shared_ptr<DeviceListLink> m_deviceListLink;
    std::shared_ptr<QueryLink> m_queryLink;
};
