#pragma once
#include "dialogs/HistoryQueryDialog.h"
#include "history/HistorySeries.h"

#include <array>
#include <memory>

class CChartCtrl;
class CChartDateTimeAxis;
class CChartLineSerie;
class QGroupBox;

// The history-curve dialog: the logged PV of a device and channel (or all) over all dates or
// a time range, drawn on a chart, exported to .xls and saved as .png. The device list and every
// query run on short-lived worker threads; their outcomes are applied here on the UI thread.
// Modal: built on the caller's stack and run with exec().
class CDlgHistoryChart : public CHistoryQueryDialog {
    Q_OBJECT

public:
    explicit CDlgHistoryChart(QWidget* parent = nullptr);
    ~CDlgHistoryChart() override;

    // The controls, for the tests; the shared ones are in CHistoryQueryDialog.
    CChartCtrl* Chart() const { return m_chart; }
    QPushButton* SavePngButton() const { return m_btnSavePng; }
    const HistorySeriesList& SeriesList() const { return m_seriesList; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using QueryLink = HistoryQueryLink<CDlgHistoryChart, HistoryQueryOutcome>;

    void CreateControls();
    void InitChart();
    void LayoutChart();
    void OnQuery();
    HistoryQueryRequest ReadQueryRequest() const;
    void OnQueryFinished(HistoryQueryOutcome& outcome);
    void OnQueryDone(uintptr_t succeeded);
    void OnExportXls();
    void OnSavePng();

    CChartCtrl* m_chart = nullptr;
    CChartDateTimeAxis* m_timeAxis = nullptr;
    std::array<CChartLineSerie*, 8> m_pSeries{};  // owned by the chart
    HistorySeriesList m_seriesList;
    QPushButton* m_btnSavePng = nullptr;
    QGroupBox* m_grpOptions = nullptr;
    std::shared_ptr<QueryLink> m_queryLink;
};
