#pragma once
#include "dialogs/HistoryQueryControlsFlow.h"
#include "dialogs/HistoryQueryDialog.h"
#include "history/HistorySeries.h"

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class CChartCtrl;
class CChartDateTimeAxis;
class CChartLineSerie;
class QGroupBox;
class QProgressBar;

// The history-curve dialog: the logged PV of a device and channel (or all) over all dates or
// a time range, one curve per logged channel, exported to .xls and saved as .png. The device
// list, every query and the export run on short-lived worker threads; their outcomes are
// applied here on the UI thread. A query draws what the chart's width can show; zooming or
// panning fetches the finer drawing of the range shown, within the range queried: one such
// reading runs at a time, and of the views asked for meanwhile only the newest waits. A new
// query, 取消 and closing cancel every job of the dialog.
// Modal: built on the caller's stack and run with exec().
class CDlgHistoryChart : public CHistoryQueryDialog {
    Q_OBJECT

public:
    explicit CDlgHistoryChart(QWidget* parent = nullptr);
    ~CDlgHistoryChart() override;

    // The controls, for the tests; the shared ones are in CHistoryQueryDialog.
    CChartCtrl* Chart() const { return m_chart; }
    QPushButton* SavePngButton() const { return m_btnSavePng; }
    QPushButton* CancelButton() const { return m_btnCancel; }
    QProgressBar* BusyBar() const { return m_busy; }
    // The job reading the finer drawing of a view, while one runs.
    std::shared_ptr<CHistoryJob> DetailJob() const { return m_detailJob; }
    // Whether the finer drawing of a newer view waits for the running one to end.
    bool DetailWaiting() const { return m_waitingDetail.has_value(); }
    // The export's job, while it runs.
    std::shared_ptr<CHistoryJob> ExportJob() const { return m_exportJob; }
    const HistorySeriesList& SeriesList() const { return m_seriesList; }
    // The chart's curves, slot i for record i (null for a record without points).
    const std::vector<CChartLineSerie*>& Curves() const { return m_pSeries; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    using QueryLink = HistoryQueryLink<CDlgHistoryChart, HistoryQueryOutcome>;
    // A finer drawing, with the number of the query whose records it redraws.
    struct Detail {
        unsigned queryNumber = 0;
        unsigned detailNumber = 0;
        HistoryDetailOutcome outcome;
    };
    using DetailLink = HistoryQueryLink<CDlgHistoryChart, Detail>;
    struct Export {
        bool cancelled = false;
        bool written = false;
        size_t rows = 0;  // the rows written
    };
    using ExportLink = HistoryQueryLink<CDlgHistoryChart, Export>;

    void CreateControls();
    void InitChart();
    // The controls in as many rows as the width needs, the group around them, the chart below.
    void LayoutControls();
    QSize MinimumLayoutSize() const;
    void LayoutChart();
    void OnQuery();
    HistoryQueryRequest ReadQueryRequest() const;
    void OnQueryFinished(HistoryQueryOutcome& outcome);
    void OnQueryDone(uintptr_t succeeded);
    void OnCancel();
    void ShowRunning(bool running);
    void FitAxes();
    // The number of points a series gets across the chart's plotting width.
    unsigned DrawingColumns() const;
    void OnViewChanged();
    void StartDetail(const HistoryDetailRequest& request);
    void DropDetails();
    void OnDetailFinished(Detail& detail);
    void OnExportXls();
    void OnExportFinished(Export& done);
    void OnSavePng();

    CChartCtrl* m_chart = nullptr;
    CChartDateTimeAxis* m_timeAxis = nullptr;
    std::vector<CChartLineSerie*> m_pSeries;  // one per record of m_seriesList, owned by the chart
    std::vector<HistoryChannel> m_drawnChannels;  // what slot i of m_pSeries draws
    QueriedTimeRange m_drawnRange;                // what the curves were read over
    HistorySeriesList m_seriesList;
    std::vector<ChartPointStore> m_queriedPoints;  // the curves' points of m_seriesList, until drawn
    QueriedTimeRange m_queriedRange;  // what m_seriesList was read over, for the export
    size_t m_queriedRows = 0;         // the logged rows of the last result
    QPushButton* m_btnSavePng = nullptr;
    QPushButton* m_btnCancel = nullptr;
    QProgressBar* m_busy = nullptr;
    QGroupBox* m_grpOptions = nullptr;
    std::vector<ControlBlock> m_controlBlocks;  // the controls in m_grpOptions, in wrapping order
    std::shared_ptr<std::atomic<bool>> m_cancel;
    std::shared_ptr<QueryLink> m_queryLink;
    std::shared_ptr<DetailLink> m_detailLink;
    std::shared_ptr<ExportLink> m_exportLink;
    unsigned m_queryNumber = 0;     // counts the results drawn
    bool m_queryFailedReading = false;  // the last query ran and its read failed
    unsigned m_detailNumber = 0;    // counts the finer drawings started
    std::shared_ptr<CHistoryJob> m_queryJob;
    std::shared_ptr<CHistoryJob> m_detailJob;
    std::optional<HistoryDetailRequest> m_waitingDetail;
    std::shared_ptr<CHistoryJob> m_exportJob;
    size_t m_exportTotal = 0;  // the logged rows the running export stands for
};
