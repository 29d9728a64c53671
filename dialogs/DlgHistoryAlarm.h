#pragma once
#include "dialogs/AlarmQuery.h"
#include "dialogs/HistoryQueryControlsFlow.h"
#include "dialogs/HistoryQueryDialog.h"
#include "dialogs/XlsExport.h"

#include <array>
#include <memory>
#include <vector>

class QCheckBox;
class QTreeWidget;

// The alarm-log dialog: the logged alarm events of a device and channel (or all), over all
// dates or a time range, of chosen alarm types, listed one row each and exported to .xls.
// The device list and every query run on short-lived worker threads; their outcomes are
// applied here on the UI thread. Modal: built on the caller's stack and run with exec().
class CDlgHistoryAlarm : public CHistoryQueryDialog {
    Q_OBJECT

public:
    explicit CDlgHistoryAlarm(QWidget* parent = nullptr);
    ~CDlgHistoryAlarm() override;

    // The controls, for the tests; the shared ones are in CHistoryQueryDialog.
    QTreeWidget* List() const { return m_list; }
    // 0 is 全部报警, 1 to 7 the boxes of alarm types 1 to 7.
    QCheckBox* AlarmTypeBox(int index) const { return m_chkAlarmType[index]; }
    // The headings and the rows of the list that a sheet takes, as the export writes them.
    XlsListContent ListContent() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    using QueryLink = HistoryQueryLink<CDlgHistoryAlarm, AlarmQueryOutcome>;

    void CreateControls();
    // The groups and buttons in as many rows as the width needs, the list below them.
    void LayoutControls();
    QSize MinimumLayoutSize() const;
    void InitControls();
    void OnAllAlarmTypes();
    void OnAlarmType();
    void OnQuery();
    AlarmQueryRequest ReadQueryRequest() const;
    void OnQueryFinished(AlarmQueryOutcome& outcome);
    void FillList(const std::vector<AlarmRecord>& records);
    void OnExportXls();

    QTreeWidget* m_list = nullptr;
    std::vector<ControlBlock> m_controlBlocks;  // the groups and the buttons, in wrapping order
    uint64_t m_listedTotal = 0;  // the alarms the last query matched; the list holds the first of them
    std::array<QCheckBox*, 1 + kAlarmTypeBoxCount> m_chkAlarmType{};
    std::shared_ptr<QueryLink> m_queryLink;
};
