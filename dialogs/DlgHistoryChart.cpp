#include "dialogs/DlgHistoryChart.h"

#include "controls/ChartCtrl.h"
#include "dialogs/HistoryQueryControls.h"
#include "dialogs/XlsExport.h"
#include "framework/MessageBox.h"
#include "framework/Messages.h"
#include "framework/StringTable.h"
#include "framework/WaitCursor.h"
#include "framework/WindowMessage.h"
#include "history/HistoryQueries.h"
#include "model/ChartSettings.h"
#include "platform/OleDate.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kDialogWidthUnits = 785;
constexpr int kDialogHeightUnits = 323;
constexpr COLORREF kTitleColor = 0xFF0000;
constexpr COLORREF kBackColor = 0xBEFFFF;
constexpr double kValueAxisMin = 0;
constexpr double kValueAxisMax = 50;
constexpr double kInitialTimeSpan = 10.0 / 1440;  // 10 minutes in days
constexpr int kSeriesLineWidth = 10;

}  // namespace

CDlgHistoryChart::CDlgHistoryChart(QWidget* parent)
    : CHistoryQueryDialog(parent, "History", {.failedId = 35020, .emptyId = 35003, .loadedIndex = 1}),
      m_queryLink(std::make_shared<QueryLink>(this, &CDlgHistoryChart::OnQueryFinished))
{
    setWindowTitle("历史温度");
    resize(DialogUnitRect(0, 0, kDialogWidthUnits, kDialogHeightUnits).size());
    CreateControls();
    InitChart();
    LayoutChart();
    InitQueryControls(&ListHistoryDevices);
}

CDlgHistoryChart::~CDlgHistoryChart()
{
    m_queryLink->Cut();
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
    for (QPushButton* button : {m_btnQuery, m_btnExport, m_btnSavePng}) {
        button->setAutoDefault(false);
    }
    m_chart = new CChartCtrl(this);
    m_chart->setGeometry(DialogUnitRect(7, 73, 771, 243));

    connect(m_btnQuery, &QPushButton::clicked, this, &CDlgHistoryChart::OnQuery);
    connect(m_btnExport, &QPushButton::clicked, this, &CDlgHistoryChart::OnExportXls);
    connect(m_btnSavePng, &QPushButton::clicked, this, &CDlgHistoryChart::OnSavePng);
}

void CDlgHistoryChart::InitChart()
{
    m_chart->GetTitle()->AddString(LoadString(10116));
    m_chart->GetTitle()->SetColor(kTitleColor);
    m_chart->CreateStandardAxis()->SetMinMax(kValueAxisMin, kValueAxisMax);
    m_timeAxis = m_chart->AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
    m_timeAxis->SetAutomatic(true);
    const double now = OleDateNow();
    m_timeAxis->SetMinMax(now, now + kInitialTimeSpan);
    m_timeAxis->SetTickLabelFormat("%Y-%m-%d");
    m_chart->SetBackColor(kBackColor);
    m_chart->SetPanEnabled(true);
    m_chart->SetZoomEnabled(true);
    m_chart->Refresh();
}

void CDlgHistoryChart::LayoutChart()
{
    if (!m_chart) {
        return;
    }
    const int groupHeight = m_grpOptions->height();
    m_chart->setGeometry(10, groupHeight + 20, width() - 20, height() - groupHeight - 30);
    m_chart->update();
}

void CDlgHistoryChart::resizeEvent(QResizeEvent* event)
{
    CHistoryQueryDialog::resizeEvent(event);
    LayoutChart();
}

HistoryQueryRequest CDlgHistoryChart::ReadQueryRequest() const
{
    return ReadSharedRequest<HistoryQueryRequest>();
}

void CDlgHistoryChart::OnQuery()
{
    const HistoryQueryRequest request = ReadQueryRequest();
    StartQuery<CDlgHistoryChart, HistoryQueryOutcome>(m_queryLink, [request] { return RunHistoryQuery(request); });
}

void CDlgHistoryChart::OnQueryFinished(HistoryQueryOutcome& outcome)
{
    if (outcome.replacesSeries) {
        m_seriesList = std::move(outcome.series);
    }
    if (outcome.refusalId != 0) {
        ShowError(outcome.refusalId);
        if (outcome.focusDevice) {
            m_cbDevice->setFocus();
        }
    }
    m_btnQuery->setEnabled(true);
    PostWindowMessage(this, WM_HISTORY_QUERY_DONE, outcome.succeeded ? 1 : 0, 0);
}

bool CDlgHistoryChart::event(QEvent* event)
{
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
        ShowError(35007);
        return;
    }
    WaitCursor wait;
    m_chart->EnableRefresh(false);
    m_chart->RemoveAllSeries();
    m_pSeries.fill(nullptr);
    m_timeAxis->SetTickLabelFormat(
        HistoryTickLabelFormat(m_rbRange->isChecked(), PickerSeconds(m_dtStart), PickerSeconds(m_dtEnd)));
    for (size_t i = 0; i < m_seriesList.size() && i < m_pSeries.size(); ++i) {
        const HistorySeries& record = *m_seriesList[i];
        if (record.Count() == 0) {
            continue;
        }
        CChartLineSerie* series = m_chart->CreateLineSerie();
        m_pSeries[i] = series;
        series->SetColor(HistorySeriesColor(record.deviceId, record.channelId));
        series->SetWidth(kSeriesLineWidth);
        series->SetName(HistorySeriesName(record));
        series->AddPoints(record.times.data(), record.values.data(), static_cast<uint32_t>(record.Count()));
    }
    m_chart->EnableRefresh(true);
    m_chart->Refresh();
}

void CDlgHistoryChart::OnExportXls()
{
    const QString path = ChooseSaveFile(this, 10420, "xls");
    if (path.isEmpty()) {
        return;
    }
    int written = 0;
    std::vector<XlsTableRow> rows;
    {
        WaitCursor wait;
        rows = BuildHistoryExportRows(m_seriesList);
        written = ExportTableToXls(rows, path.toStdString(), LoadString(34702));
    }
    ShowExportResult(written != 0, rows.size(), CountHistoryPoints(m_seriesList));
}

void CDlgHistoryChart::OnSavePng()
{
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
    if (!saved) {
        ShowError(35010);
    }
}

void CDlgHistoryChart::closeEvent(QCloseEvent* event)
{
    ClearSeriesList(m_seriesList);
    m_deviceIds.clear();
    CHistoryQueryDialog::closeEvent(event);
}
