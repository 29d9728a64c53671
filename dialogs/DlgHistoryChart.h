#pragma once
#include "dialogs/HistoryQuery.h"
#include "dialogs/HistoryQueryThread.h"
#include "history/HistorySeries.h"

#include <QDialog>

#include <array>
#include <memory>
#include <vector>

class CChartCtrl;
class CChartDateTimeAxis;
class CChartLineSerie;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The history-curve dialog: the logged PV of a device and channel (or all) over all dates or
// a time range, drawn on a chart, exported to .xls and saved as .png. The device list and every
// query run on short-lived worker threads; their outcomes are applied here on the UI thread.
// Modal: built on the caller's stack and run with exec().
class CDlgHistoryChart : public QDialog {
    Q_OBJECT

public:
    explicit CDlgHistoryChart(QWidget* parent = nullptr);
    ~CDlgHistoryChart() override;

    // The controls, for the tests.
    CChartCtrl* Chart() const { return m_chart; }
    QComboBox* DeviceCombo() const { return m_cbDevice; }
    QComboBox* ChannelCombo() const { return m_cbChannel; }
    QPushButton* QueryButton() const { return m_btnQuery; }
    QPushButton* ExportButton() const { return m_btnExport; }
    QPushButton* SavePngButton() const { return m_btnSavePng; }
    QRadioButton* AllDatesRadio() const { return m_rbAllDates; }
    QRadioButton* RangeRadio() const { return m_rbRange; }
    QDateTimeEdit* StartPicker() const { return m_dtStart; }
    QDateTimeEdit* EndPicker() const { return m_dtEnd; }
    const HistorySeriesList& SeriesList() const { return m_seriesList; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    using DeviceListLink = HistoryQueryLink<CDlgHistoryChart, LoggedDevices>;
    using QueryLink = HistoryQueryLink<CDlgHistoryChart, HistoryQueryOutcome>;

    void CreateControls();
    void InitChart();
    void LayoutChart();
    void LoadTimeRange();
    void SaveTimeRange();
    void OnRadioAllDates();
    void OnRadioRange();
    void ShowRangeControls(bool show);
    void OnQuery();
    HistoryQueryRequest ReadQueryRequest() const;
    void OnDeviceListLoaded(LoggedDevices& devices);
    void OnQueryFinished(HistoryQueryOutcome& outcome);
    void OnQueryDone(uintptr_t succeeded);
    void OnExportXls();
    void OnSavePng();

    CChartCtrl* m_chart = nullptr;
    CChartDateTimeAxis* m_timeAxis = nullptr;
    std::array<CChartLineSerie*, 8> m_pSeries{};  // owned by the chart
    HistorySeriesList m_seriesList;
    std::vector<int> m_deviceIds;
    QDateTimeEdit* m_dtStart = nullptr;
    QDateTimeEdit* m_dtEnd = nullptr;
    QComboBox* m_cbDevice = nullptr;
    QComboBox* m_cbChannel = nullptr;
    QPushButton* m_btnQuery = nullptr;
    QPushButton* m_btnSavePng = nullptr;
    QPushButton* m_btnExport = nullptr;
    QRadioButton* m_rbAllDates = nullptr;
    QRadioButton* m_rbRange = nullptr;
    QLabel* m_stEnd = nullptr;
    QLabel* m_stStart = nullptr;
    QGroupBox* m_grpOptions = nullptr;
    std::shared_ptr<DeviceListLink> m_deviceListLink;
    std::shared_ptr<QueryLink> m_queryLink;
};
