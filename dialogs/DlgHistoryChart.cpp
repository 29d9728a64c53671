/*
 * Shows the history readings of the chosen channels as line series in a chart. A query runs as a
 * job that also turns its series into chart points. OnQueryFinished keeps the outcome and posts a
 * message, and its handler, OnQueryDone, puts the series on the chart and fixes the time axis.
 * Each pan or zoom asks for finer points around the view as a detail job; one runs at a time, and
 * m_queryNumber and m_detailNumber drop stale results. Export runs as its own job on copies of the
 * queried series.
 */
#include "dialogs/DlgHistoryChart.h"

#include "controls/ChartCtrl.h"
#include "dialogs/FreedMemory.h"
#include "dialogs/HistoryQueryControls.h"
#include "dialogs/HistoryQueryControlsFlow.h"
#include "dialogs/LedTileFace.h"
#include "dialogs/LiveCurveSeries.h"
#include "dialogs/XlsExport.h"
#include "framework/MessageBox.h"
#include "framework/Messages.h"
#include "framework/StringTable.h"
#include "framework/WaitCursor.h"
#include "framework/WindowMessage.h"
#include "history/HistoryJobs.h"
#include "history/HistoryQueries.h"
#include "model/ChartSettings.h"
#include "platform/OleDate.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int kDialogWidthUnits = 785;
constexpr int kDialogHeightUnits = 323;
// The least height the chart may get; MinimumLayoutSize adds it below the controls.
constexpr int kMinChartHeight = 240;  // pixels
// The group of controls: its corner, the room it keeps right of it, the first row's corner, rows
// apart and the room below the last row, in dialog units.
constexpr QPoint kGroupCorner{9, 7};
constexpr int kGroupRightMargin = 13;
constexpr QPoint kFirstRow{12, 24};
constexpr int kRowGap = 8;
constexpr int kGroupBottomPad = 11;
// The selection (device, channel, dates) stays on one row; the buttons and the busy bar wrap.
constexpr size_t kUnwrappedBlocks = 3;
constexpr COLORREF kTitleColor = 0xFF0000;
constexpr COLORREF kBackColor = 0xBEFFFF;
// Starting range of the value axis; FitAxes replaces it once a query finds values.
constexpr double kValueAxisMin = 0;
constexpr double kValueAxisMax = 50;
constexpr double kInitialTimeSpan = 10.0 / 1440;  // 10 minutes in days
// FitAxes uses this to widen a time span of zero width by one minute on each side.
constexpr double kOneMinute = 1.0 / 1440;
constexpr int kSeriesLineWidth = 10;
// Bounds of the points a series gets across the plotting width, and the drawing of a zoomed
// view: the range shown and as much again on either side, so that a pan finds points there.
constexpr unsigned kMinColumns = 200;
// A plotting width of 150 pixels asks for 200 columns, and one of 5000 pixels asks for 4000.
constexpr unsigned kMaxColumns = 4000;
// Three spans: the view itself and one of the same width on each side.
constexpr unsigned kDetailSpans = 3;

}  // namespace

CDlgHistoryChart::CDlgHistoryChart(QWidget* parent)
    : CHistoryQueryDialog(parent, "History", {.failedId = 35020, .emptyId = 35003, .loadedIndex = 1}),
      m_queryLink(std::make_shared<QueryLink>(this, &CDlgHistoryChart::OnQueryFinished)),
      m_detailLink(std::make_shared<DetailLink>(this, &CDlgHistoryChart::OnDetailFinished)),
      m_exportLink(std::make_shared<ExportLink>(this, &CDlgHistoryChart::OnExportFinished))
{
    setWindowTitle("历史温度");
    resize(DialogUnitRect(0, 0, kDialogWidthUnits, kDialogHeightUnits).size());
    CreateControls();
    // MinimumLayoutSize needs the blocks that CreateControls builds.
    setMinimumSize(MinimumLayoutSize());
    InitChart();
    // LayoutChart reads the group box's height, which LayoutControls sets, so the controls are
    // laid out first.
    LayoutControls();
    LayoutChart();
    InitQueryControls(&ListHistoryDevices);
}

CDlgHistoryChart::~CDlgHistoryChart()
{
    // Each of the three links was built with a pointer back to this dialog and is shared with its
    // jobs; they are cut first so that no outcome leads here after this point.
    m_queryLink->Cut();
    m_detailLink->Cut();
    m_exportLink->Cut();
    // A running query holds this same flag, so setting it tells the query to stop early.
    if (m_cancel) {
        m_cancel->store(true);
    }
    // Once the members are gone (the curves' points are the largest blocks the dialog frees),
    // as a history job: handing pages back can take a while on a busy machine, and closing the
    // database waits for it as for any job.
    QTimer::singleShot(0, [] { StartHistoryJob([](const CHistoryJob&) { GiveFreedMemoryBack(); }); });
}

void CDlgHistoryChart::CreateControls()
{
    m_grpOptions = new QGroupBox("属性", this);
    m_grpOptions->setGeometry(DialogUnitRect(9, 7, 763, 62));
    auto* deviceLabel = new QLabel("选择设备号:", this);
    deviceLabel->setGeometry(DialogUnitRect(12, 26, 45, 10));
    auto* channelLabel = new QLabel("选择通道号:", this);
    channelLabel->setGeometry(DialogUnitRect(12, 45, 45, 10));
    m_cbDevice = new QComboBox(this);
    m_cbDevice->setGeometry(DialogUnitRect(58, 24, 61, 13));
    m_cbChannel = new QComboBox(this);
    m_cbChannel->setGeometry(DialogUnitRect(58, 43, 61, 13));
    m_rbAllDates = new QRadioButton("全部日期", this);
    m_rbAllDates->setGeometry(DialogUnitRect(143, 27, 62, 10));
    m_rbRange = new QRadioButton("指定范围", this);
    m_rbRange->setGeometry(DialogUnitRect(143, 47, 62, 10));
    m_stStart = new QLabel("开始日期:", this);
    m_stStart->setGeometry(DialogUnitRect(220, 26, 36, 10));
    m_stEnd = new QLabel("结束日期:", this);
    m_stEnd->setGeometry(DialogUnitRect(220, 46, 36, 10));
    m_dtStart = CreateRangePicker(this);
    m_dtStart->setGeometry(DialogUnitRect(260, 24, 136, 15));
    m_dtEnd = CreateRangePicker(this);
    m_dtEnd->setGeometry(DialogUnitRect(260, 43, 136, 15));
    m_btnQuery = new QPushButton("查询", this);
    m_btnQuery->setGeometry(DialogUnitRect(412, 24, 53, 33));
    m_btnExport = new QPushButton("导出Excel", this);
    m_btnExport->setGeometry(DialogUnitRect(467, 24, 53, 33));
    m_btnSavePng = new QPushButton("保存图片", this);
    m_btnSavePng->setGeometry(DialogUnitRect(521, 24, 53, 33));
    m_btnCancel = new QPushButton("取消", this);
    m_btnCancel->setGeometry(DialogUnitRect(576, 24, 53, 33));
    m_busy = new QProgressBar(this);
    m_busy->setGeometry(DialogUnitRect(634, 34, 120, 12));
    m_busy->setRange(0, 0);  // runs without a known end
    m_busy->setTextVisible(false);
    // Hides the cancel button and the busy bar until a query or an export runs; both must exist
    // before this call.
    ShowRunning(false);
    // With autoDefault off, no button becomes the default on focus and takes the Enter key.
    for (QPushButton* button : {m_btnQuery, m_btnExport, m_btnSavePng, m_btnCancel}) {
        button->setAutoDefault(false);
    }
    m_chart = new CChartCtrl(this);
    // A placeholder; LayoutChart sets the real geometry.
    m_chart->setGeometry(DialogUnitRect(7, 73, 771, 243));
    const auto block = [](int startX, const std::vector<QWidget*>& widgets) {
        return ControlBlock::InTemplate(startX, kFirstRow.y(), widgets);
    };
    // The first three blocks form the selection that MinimumLayoutSize keeps on one row. The group
    // box is not a block; LayoutControls sizes it around the rows.
    m_controlBlocks = {
        block(kFirstRow.x(), {deviceLabel, channelLabel, m_cbDevice, m_cbChannel}),
        block(119, {m_rbAllDates, m_rbRange}),
        block(205, {m_stStart, m_stEnd, m_dtStart, m_dtEnd}),
        block(396, {m_btnQuery, m_btnExport, m_btnSavePng, m_btnCancel}),
        block(629, {m_busy}),
    };

    connect(m_btnQuery, &QPushButton::clicked, this, &CDlgHistoryChart::OnQuery);
    connect(m_btnExport, &QPushButton::clicked, this, &CDlgHistoryChart::OnExportXls);
    connect(m_btnSavePng, &QPushButton::clicked, this, &CDlgHistoryChart::OnSavePng);
    connect(m_btnCancel, &QPushButton::clicked, this, &CDlgHistoryChart::OnCancel);
    // Each pan or zoom of the chart asks for finer points through OnViewChanged.
    connect(m_chart, &CChartCtrl::ViewChanged, this, &CDlgHistoryChart::OnViewChanged);
}

void CDlgHistoryChart::InitChart()
{
    m_chart->GetTitle()->AddString(LoadString(10116));
    m_chart->GetTitle()->SetColor(kTitleColor);
    // The standard axis becomes the value axis, fixed at 0 to 50 until FitAxes finds the values.
    m_chart->CreateStandardAxis()->SetMinMax(kValueAxisMin, kValueAxisMax);
    m_timeAxis = m_chart->AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
    // Until the first query, the time axis runs automatically over the ten minutes from now;
    // FitAxes later switches it to a fixed range.
    m_timeAxis->SetAutomatic(true);
    const double now = OleDateNow();
    m_timeAxis->SetMinMax(now, now + kInitialTimeSpan);
    m_timeAxis->SetTickLabelsSayWhen();
    m_chart->SetBackColor(kBackColor);
    m_chart->SetPanEnabled(true);
    m_chart->SetZoomEnabled(true);
    m_chart->Refresh();
}

namespace {

// The part of the dialog's width that the rows of controls do not have.
int RowsMargins()
{
    // The inset that the first row keeps inside the group box is kept on the right as well. The
    // width lost is therefore the left offset, that inset and the group's right margin: 12 + 3 +
    // 13 dialog units.
    const int inset = DialogUnitsAcross(kFirstRow.x() - kGroupCorner.x());
    return DialogUnitsAcross(kFirstRow.x()) + inset + DialogUnitsAcross(kGroupRightMargin);
}

}  // namespace

void CDlgHistoryChart::LayoutControls()
{
    const QPoint firstRow = DialogUnitRect(kFirstRow.x(), kFirstRow.y(), 0, 0).topLeft();
    // The rows wrap within the width that is left after RowsMargins.
    const QRect rows =
        FlowControlBlocks(m_controlBlocks, firstRow, width() - RowsMargins(), DialogUnitsDown(kRowGap));
    const QPoint corner = DialogUnitRect(kGroupCorner.x(), kGroupCorner.y(), 0, 0).topLeft();
    // The group runs from its corner to its right margin, and down to the last row's bottom plus
    // the bottom pad; bottom() is inclusive, hence the + 1.
    m_grpOptions->setGeometry(corner.x(), corner.y(), width() - corner.x() - DialogUnitsAcross(kGroupRightMargin),
                              rows.bottom() + 1 + DialogUnitsDown(kGroupBottomPad) - corner.y());
}

QSize CDlgHistoryChart::MinimumLayoutSize() const
{
    // The minimum width holds the three selection blocks side by side; the buttons and the busy
    // bar may wrap beneath them.
    const int rowsWidth = RowWidth(m_controlBlocks, kUnwrappedBlocks);
    const int rowsHeight = FlowSize(m_controlBlocks, rowsWidth, DialogUnitsDown(kRowGap)).height();
    // rowsBottom is where the rows end; the 20 and 10 pixels in the returned height are the room
    // LayoutChart leaves above and below the chart.
    const int rowsBottom = DialogUnitsDown(kFirstRow.y()) + rowsHeight;
    // Tall enough for a chart that shows its title, its labels and a plot.
    return {rowsWidth + RowsMargins(), rowsBottom + DialogUnitsDown(kGroupBottomPad) + 20 + kMinChartHeight + 10};
}

void CDlgHistoryChart::LayoutChart()
{
    // Guards against a call made before the chart exists.
    if (!m_chart) {
        return;
    }
    const int groupHeight = m_grpOptions->height();
    // The chart sits 10 pixels in from each side, its top 20 below the group's height, and its
    // bottom 10 above the dialog's: height − (groupHeight + 20) − 10.
    m_chart->setGeometry(10, groupHeight + 20, width() - 20, height() - groupHeight - 30);
    m_chart->update();
}

void CDlgHistoryChart::resizeEvent(QResizeEvent* event)
{
    CHistoryQueryDialog::resizeEvent(event);
    // Controls go before the chart, since the chart's place depends on the group height that
    // LayoutControls sets.
    LayoutControls();
    LayoutChart();
}

HistoryQueryRequest CDlgHistoryChart::ReadQueryRequest() const
{
    // Only the shared fields; OnQuery adds the columns and the cancel flag.
    return ReadSharedRequest<HistoryQueryRequest>();
}

unsigned CDlgHistoryChart::DrawingColumns() const
{
    const Rect& plot = m_chart->PlottingRect();
    // The plotting rectangle's width is used when it has one, else the whole widget's width, then
    // clamped to 200..4000; a negative width counts as 0 and so gives 200.
    const int width = plot.right > plot.left ? plot.right - plot.left : m_chart->width();
    return std::clamp(static_cast<unsigned>(std::max(width, 0)), kMinColumns, kMaxColumns);
}

void CDlgHistoryChart::OnQuery()
{
    // Waiting and running detail readings belong to the drawing that is about to be replaced.
    DropDetails();
    HistoryQueryRequest request = ReadQueryRequest();
    request.columns = DrawingColumns();
    // A fresh flag for each query, shared by the request, OnCancel and the destructor.
    m_cancel = std::make_shared<std::atomic<bool>>(false);
    request.cancel = m_cancel;
    ShowRunning(true);
    // The points are computed in the job, so the UI thread only moves them into the series; the
    // handle is kept for OnCancel.
    m_queryJob = StartQuery<CDlgHistoryChart, HistoryQueryOutcome>(m_queryLink, [request](const CHistoryJob&) {
        HistoryQueryOutcome outcome = RunHistoryQuery(request);
        outcome.points = ChartPointsOf(outcome.series);
        return outcome;
    });
}

void CDlgHistoryChart::OnCancel()
{
    if (m_cancel) {
        m_cancel->store(true);
    }
    // Both the query job and the export job are cancelled, and detail readings are dropped as
    // well.
    for (const auto& job : {m_queryJob, m_exportJob}) {
        if (job) {
            job->Cancel();
        }
    }
    DropDetails();
}

void CDlgHistoryChart::ShowRunning(bool running)
{
    m_btnCancel->setVisible(running);
    m_busy->setVisible(running);
}

void CDlgHistoryChart::OnQueryFinished(HistoryQueryOutcome& outcome)
{
    ShowRunning(false);
    // The running state is cleared first, on every path.
    m_cancel.reset();
    m_queryJob.reset();
    // A cancelled query leaves the chart and the kept series as they were.
    if (outcome.cancelled) {
        m_btnQuery->setEnabled(true);
        return;
    }
    // The series are taken over even when the outcome also carries a refusal; the points stay here
    // until OnQueryDone moves them into the chart.
    if (outcome.replacesSeries) {
        m_seriesList = std::move(outcome.series);
        m_queriedPoints = std::move(outcome.points);
        m_queriedRange = outcome.range;
        m_queriedRows = CountHistoryRows(m_seriesList);
    }
    if (outcome.refusalId != 0) {
        ShowError(outcome.refusalId);
        if (outcome.focusDevice) {
            m_cbDevice->setFocus();
        }
    }
    m_btnQuery->setEnabled(true);
    // Set only for an unrefused query that did not succeed; OnQueryDone reads it to pick the
    // failure message.
    m_queryFailedReading = outcome.refusalId == 0 && !outcome.succeeded;
    // The drawing is left to OnQueryDone, reached when event() receives this message; wParam is 1
    // for success and 0 otherwise.
    PostWindowMessage(this, WM_HISTORY_QUERY_DONE, outcome.succeeded ? 1 : 0, 0);
}

bool CDlgHistoryChart::event(QEvent* event)
{
    // Only WM_HISTORY_QUERY_DONE is handled here; every other event goes to the base.
    if (event->type() == WindowMessageEvent::EventType()) {
        const auto* message = static_cast<WindowMessageEvent*>(event);
        if (message->Message() == WM_HISTORY_QUERY_DONE) {
            OnQueryDone(message->WParam());
            return true;
        }
    }
    return CHistoryQueryDialog::event(event);
}

void CDlgHistoryChart::OnQueryDone(uintptr_t succeeded)
{
    if (!succeeded) {
        if (m_queryFailedReading) {
            ShowReadFailure(35007);
        } else {
            ShowError(35007);
        }
        return;
    }
    WaitCursor wait;
    // A new query number makes any detail result begun for the previous drawing fail the check in
    // OnDetailFinished.
    ++m_queryNumber;
    // Refresh stays off while series are removed and added, so the chart does not redraw for each
    // one.
    m_chart->EnableRefresh(false);
    m_chart->RemoveAllSeries();
    // One slot per record, in record order; a slot stays null for a record with no readings, and
    // OnDetailFinished skips those slots.
    m_pSeries.assign(m_seriesList.size(), nullptr);
    // OnViewChanged asks for finer points over these drawn channels and this drawn range.
    m_drawnChannels = ChannelsOfSeries(m_seriesList);
    m_drawnRange = m_queriedRange;
    for (size_t i = 0; i < m_seriesList.size(); ++i) {
        const HistorySeries& record = *m_seriesList[i];
        if (record.Count() == 0) {
            continue;
        }
        CChartLineSerie* series = m_chart->CreateLineSerie();
        m_pSeries[i] = series;
        series->SetColor(LiveSeriesColor(static_cast<int>(record.deviceId), record.channelId));
        series->SetWidth(kSeriesLineWidth);
        series->SetName(FormatChannelTitle(static_cast<int>(record.deviceId), record.channelId));
        // m_queriedPoints is indexed like m_seriesList, since the job built one list of points per
        // series.
        series->SetPoints(std::move(m_queriedPoints[i]), record.lineStarts);
    }
    // The moved-from lists are dropped.
    m_queriedPoints.clear();
    FitAxes();
    // The redraw held back meanwhile runs once here.
    m_chart->EnableRefresh(true);
}

void CDlgHistoryChart::FitAxes()
{
    // The value axis changes only when FittedValueRange returns a range.
    if (const std::optional<ValueRange> values = FittedValueRange(m_seriesList)) {
        m_chart->GetLeftAxis()->SetMinMax(values->min, values->max);
    }
    double first = 0;
    double last = 0;
    bool any = false;
    // The time span covers every record that has readings: from the least minTime to the greatest
    // maxTime.
    for (const auto& record : m_seriesList) {
        if (record->Count() != 0) {
            first = any ? std::min(first, record->minTime) : record->minTime;
            last = any ? std::max(last, record->maxTime) : record->maxTime;
            any = true;
        }
    }
    // With no readings at all, the time axis keeps its range.
    if (!any) {
        return;
    }
    // A span of a single instant t, or a reversed one, is widened to run from t − 1 minute to t +
    // 1 minute.
    if (last <= first) {
        first -= kOneMinute;
        last += kOneMinute;
    }
    // Fixed from here on, so that the finer drawings of a zoom leave the range alone.
    m_timeAxis->SetAutomatic(false);
    m_timeAxis->SetMinMax(first, last);
}

void CDlgHistoryChart::OnViewChanged()
{
    // Before any drawing there is nothing to refine.
    if (m_drawnChannels.empty()) {
        return;
    }
    const double shown = m_timeAxis->GetMax() - m_timeAxis->GetMin();
    HistoryDetailRequest request;
    request.channels = m_drawnChannels;
    // The request covers the view and as much again on each side, clipped to the queried range; a
    // view of 10:00 to 10:30 asks for 9:30 to 11:00.
    request.range = WithinQueried({UnixTimeFromOleDate(m_timeAxis->GetMin() - shown),
                                   UnixTimeFromOleDate(m_timeAxis->GetMax() + shown)},
                                  m_drawnRange);
    request.range.start = std::max<int64_t>(request.range.start, 1);  // 0 would mean all dates
    if (request.range.start > request.range.end) {
        return;  // the view lies outside what was queried
    }
    // Columns for all three spans, so the view itself gets about one point per plotting column.
    request.columns = DrawingColumns() * kDetailSpans;
    // Only one detail job runs at a time; a later request replaces any that is already waiting.
    if (m_detailJob) {
        // The running reading is useless now; the newest view waits for it to end.
        m_detailJob->Cancel();
        m_waitingDetail = std::move(request);
        return;
    }
    StartDetail(request);
}

void CDlgHistoryChart::StartDetail(const HistoryDetailRequest& request)
{
    // The job carries the query number it started under and a new detail number, and
    // OnDetailFinished compares both with the dialog's; the job's own cancel flag lets a cancel
    // stop the reading.
    m_detailJob = StartJob<CDlgHistoryChart, Detail>(
        m_detailLink, [request, number = m_queryNumber, view = ++m_detailNumber](const CHistoryJob& job) {
            Detail detail{number, view, RunHistoryDetailQuery(request, &job.CancelFlag())};
            detail.outcome.points = ChartPointsOf(detail.outcome.series);
            return detail;
        });
}

void CDlgHistoryChart::DropDetails()
{
    // The running job is only cancelled here; m_detailJob is cleared when its result arrives in
    // OnDetailFinished.
    m_waitingDetail.reset();
    if (m_detailJob) {
        m_detailJob->Cancel();
    }
}

void CDlgHistoryChart::OnDetailFinished(Detail& detail)
{
    // A result from any job other than the latest one started is dropped, and m_detailJob is left
    // untouched.
    if (detail.detailNumber != m_detailNumber) {
        return;
    }
    m_detailJob.reset();
    // If a newer view is waiting, it is started, and this outdated result is discarded.
    if (m_waitingDetail) {
        const HistoryDetailRequest newest = std::move(*m_waitingDetail);
        m_waitingDetail.reset();
        StartDetail(newest);
        return;
    }
    const HistorySeriesList& finer = detail.outcome.series;
    // Applied only to the drawing it was made for, only when reading succeeded, and only when the
    // series match the chart's slots one to one.
    if (detail.queryNumber == m_queryNumber && detail.outcome.succeeded && finer.size() == m_pSeries.size()) {
        m_chart->EnableRefresh(false);
        for (size_t i = 0; i < finer.size(); ++i) {
            if (CChartLineSerie* series = m_pSeries[i]) {
                series->SetPoints(std::move(detail.outcome.points[i]), finer[i]->lineStarts);
            }
        }
        m_chart->EnableRefresh(true);
    }
}

void CDlgHistoryChart::OnExportXls()
{
    const QString path = ChooseSaveFile(this, 10420, "xls");
    if (path.isEmpty()) {
        return;
    }
    // The job reads the rows of the records' channels itself, whatever the dialog does meanwhile.
    HistorySeriesList records;
    // Only the identity fields and the rows are copied, without points; a later query or a close
    // may clear m_seriesList while the job runs.
    for (const auto& record : m_seriesList) {
        auto copy = std::make_unique<HistorySeries>();
        copy->station = record->station;
        copy->deviceId = record->deviceId;
        copy->channelId = record->channelId;
        copy->rows = record->rows;
        records.push_back(std::move(copy));
    }
    // The total is fixed now, so the result message refers to the query that the export came from.
    m_exportTotal = m_queriedRows;
    // Both buttons stay disabled until OnExportFinished.
    m_btnExport->setEnabled(false);
    m_btnQuery->setEnabled(false);
    ShowRunning(true);
    m_exportJob = StartJob<CDlgHistoryChart, Export>(
        m_exportLink, [records = std::make_shared<HistorySeriesList>(std::move(records)), range = m_queriedRange,
                       file = path.toStdString(), sheet = LoadString(34702)](const CHistoryJob& job) {
            Export done;
            {
                // The rows live in this inner scope, so they are freed before GiveFreedMemoryBack
                // runs.
                std::vector<XlsTableRow> rows;
                // Nothing is written when building the rows fails or a cancel arrives before
                // writing starts; during writing, the writer checks the job's cancel state through
                // the callback.
                if (BuildHistoryExportRows(*records, range, rows) && !job.IsCancelled()) {
                    done.written = ExportTableToXls(rows, file, sheet, [&job] { return job.IsCancelled(); }) != 0;
                    done.rows = rows.size();
                }
            }
            GiveFreedMemoryBack();
            // A cancel that came too late to stop the file leaves it written, and says so.
            done.cancelled = !done.written && job.IsCancelled();
            return done;
        });
}

void CDlgHistoryChart::OnExportFinished(Export& done)
{
    // The running state is reset on every outcome; a cancelled export shows no message.
    m_exportJob.reset();
    ShowRunning(false);
    m_btnExport->setEnabled(true);
    m_btnQuery->setEnabled(true);
    if (!done.cancelled) {
        ShowExportResult(done.written, done.rows, m_exportTotal);
    }
}

void CDlgHistoryChart::OnSavePng()
{
    // The capture rectangle comes from the shared chart settings and is read before the file
    // dialog opens.
    const Rect captureRect = g_ChartSettings.captureRect;
    const QString path = ChooseSaveFile(this, 10453, "png");
    if (path.isEmpty()) {
        return;
    }
    bool saved = false;
    {
        WaitCursor wait;
        saved = m_chart->SaveAsImage(path.toStdString(), captureRect);
    }
    // Only failure is reported; a successful save shows nothing.
    if (!saved) {
        ShowError(35010);
    }
}

void CDlgHistoryChart::closeEvent(QCloseEvent* event)
{
    // Stops every job as the cancel button does, then the base's jobs. It then frees the series,
    // points, channel list and device ids before the base handles the close.
    OnCancel();
    CancelJobs();
    ClearSeriesList(m_seriesList);
    m_queriedPoints.clear();
    m_pSeries.clear();
    m_drawnChannels.clear();
    m_deviceIds.clear();
    CHistoryQueryDialog::closeEvent(event);
}
