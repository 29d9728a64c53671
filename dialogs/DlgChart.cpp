/*
 * Drives the channel page's live curve. InitChart sets the title, axes and colours, and
 * RebuildSeries creates one named series per project channel in the shared g_LiveSeries.
 * SelectChannel hides every series and picks the selected channel's series by name. AddSample
 * appends points to it while sliding the time axis. Each change runs inside a RefreshHold, so the
 * chart is not refreshed partway.
 */
#include "dialogs/DlgChart.h"

#include "comm/SerialCommandPool.h"
#include "controls/ChartCtrl.h"
#include "dialogs/LedTileFace.h"
#include "dialogs/LiveCurveSeries.h"
#include "model/ChartSettings.h"
#include "model/Project.h"

#include <chrono>

std::vector<CChartLineSerie*> g_LiveSeries;

namespace {

uint32_t TickCountMs()
{
    using namespace std::chrono;
    // Steady-clock milliseconds cut to 32 bits. The unsigned subtraction in SetValueAxisRange
    // still gives the elapsed time across a wrap.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Holds the chart's refresh back for a scope.
class RefreshHold {
public:
    // The hold ends on every path out of the scope, early returns included, so refresh is always
    // enabled again.
    explicit RefreshHold(CChartCtrl* chart) : m_chart(chart) { m_chart->EnableRefresh(false); }
    ~RefreshHold() { m_chart->EnableRefresh(true); }

private:
    CChartCtrl* m_chart;
};

}  // namespace

CDlgChart::CDlgChart(QWidget* parent) : QWidget(parent), m_pChart(new CChartCtrl(this))
{
    InitChart();
    m_bInitialised = true;
}

// Clearing the shared list keeps FindSeries from returning series deleted along with the chart.
CDlgChart::~CDlgChart()
{
    // The chart deletes its series with it.
    g_LiveSeries.clear();
}

CChartDateTimeAxis* CDlgChart::TimeAxis() const
{
    // Null when the bottom axis is not a date-time axis, and callers check for this.
    return dynamic_cast<CChartDateTimeAxis*>(m_pChart->GetBottomAxis());
}

void CDlgChart::InitChart()
{
    RefreshHold hold(m_pChart);
    // Series, the shared list and the current pointer are cleared together, so no pointer to a
    // removed series remains.
    m_pChart->RemoveAllSeries();
    g_LiveSeries.clear();
    m_pCurrentSeries = nullptr;

    CDeviceChannel* channel = m_channel.get();
    // At construction no device is set, so the default title with number m_nChartIndex+1, which is
    // 1, is shown.
    const std::string title = m_pDevice && channel ? FormatLiveCurveTitle(m_pDevice->GetShowName(), channel->m_nChannelNo)
                                                   : FormatDefaultCurveTitle(m_nChartIndex + 1);
    m_pChart->GetTitle()->AddString(title);
    m_pChart->GetTitle()->SetColor(0xFF0000);

    CChartStandardAxis* valueAxis = m_pChart->CreateStandardAxis();
    valueAxis->SetZoomLimit(1.0);
    valueAxis->SetAutoTicks(true);
    valueAxis->SetTextColor(0x0000FF);
    valueAxis->SetMinMax(m_dValueAxisMin, m_dValueAxisMax);

    auto* timeAxis = m_pChart->AttachCustomAxis(std::make_unique<CChartDateTimeAxis>(), CChartCtrl::AxisPosition::Bottom);
    timeAxis->SetAutoTicks(true);
    const double now = OleDateNowWholeSeconds();
    // The span is in minutes and the axis in days, so 10 minutes adds 10/1440, about 0.0069.
    timeAxis->SetMinMax(now, now + g_ChartSettings.spanMinutes / 1440.0);
    timeAxis->SetTickLabelFormat(GetTimeLabelFormat());

    m_pChart->SetBackColor(0xAAFFBE);
    m_pChart->SetPanEnabled(true);
    m_pChart->SetZoomEnabled(true);
}

void CDlgChart::RebuildSeries()
{
    m_pChart->RemoveAllSeries();
    g_LiveSeries.clear();
    m_pCurrentSeries = nullptr;
    // With the selection forgotten, SelectChannel's sameness check fails for the same channel, so
    // it looks up the new series.
    m_pDevice.reset();
    m_channel = {};
    for (const std::shared_ptr<CDevice>& device : g_Project.Devices()) {
        if (!device || device->m_nChannelCount == 0)
            continue;
        // The count is capped at kMaxChannels, the bound ChannelRef::get also uses for m_channels.
        for (uint32_t j = 0; j < device->m_nChannelCount && j < kMaxChannels; ++j)
            AddChannelSeries(device, &device->m_channels[j]);
    }
}

void CDlgChart::AddChannelSeries(const std::shared_ptr<CDevice>& device, const CDeviceChannel* channel)
{
    if (!device || !channel)
        return;
    CChartLineSerie* series = m_pChart->CreateLineSerie();
    // If the chart makes no series, that channel gets no line and no entry in g_LiveSeries.
    if (!series)
        return;
    series->SetColor(LiveSeriesColor(device->m_nDeviceId, channel->m_nChannelNo));
    series->SetWidth(2);
    series->SetName(FormatChannelTitle(device->m_nDeviceId, channel->m_nChannelNo));
    g_LiveSeries.push_back(series);
}

CChartLineSerie* CDlgChart::FindSeries(int deviceId, unsigned channelNo)
{
    const std::string name = FormatChannelTitle(deviceId, channelNo);
    for (CChartLineSerie* series : g_LiveSeries) {
        if (series->GetName() == name)
            return series;
    }
    return nullptr;
}

void CDlgChart::SelectChannel(std::shared_ptr<CDevice> device, ChannelRef channel)
{
    // Reselecting the same device and channel index changes nothing, and visibility stays as it
    // is.
    if (device == m_pDevice && channel.device == m_channel.device && channel.index == m_channel.index)
        return;
    HideAllSeries();
    m_channel = std::move(channel);
    m_pDevice = std::move(device);
    if (!m_pDevice)
        return;
    // A missing or out-of-range channel falls back to the device's entry 0.
    if (!m_channel)
        m_channel = ChannelRef{m_pDevice, 0};
    // When no series carries the name, this is null and AddSample drops the channel's samples.
    m_pCurrentSeries = FindSeries(m_pDevice->m_nDeviceId, m_channel->m_nChannelNo);
}

void CDlgChart::HideAllSeries()
{
    for (CChartLineSerie* series : g_LiveSeries) {
        if (series->IsVisible())
            series->SetVisible(false);
    }
}

void CDlgChart::UpdateTitle()
{
    const CDeviceChannel* channel = m_channel.get();
    // Without a channel, number 0 goes into the title.
    const unsigned channelNo = channel ? channel->m_nChannelNo : 0;
    const std::string title = m_pDevice ? FormatLiveCurveTitle(m_pDevice->GetShowName(), channelNo)
                                        : FormatDefaultCurveTitle(m_nChartIndex + 1);
    RefreshHold hold(m_pChart);
    m_pChart->GetTitle()->RemoveAll();
    m_pChart->GetTitle()->AddString(title);
}

bool CDlgChart::SetValueAxisRange(double min, double max)
{
    const uint32_t now = TickCountMs();
    // For example, a change accepted at 1000 ms refuses one at 1500 (500 < 800) and accepts one at
    // 1900.
    if (now - m_dwLastRangeChange < kRangeChangePauseMs)
        return false;
    m_dwLastRangeChange = now;
    return ApplyValueAxisRange(min, max);
}

void CDlgChart::SetUserValueAxisRange(double min, double max)
{
    // The user's change restarts the pause, so automatic ranges cannot replace it for 800 ms.
    m_dwLastRangeChange = TickCountMs();
    ApplyValueAxisRange(min, max);
}

bool CDlgChart::ApplyValueAxisRange(double min, double max)
{
    CChartAxis* axis = m_pChart->GetLeftAxis();
    // SetValueAxisRange has already taken the timestamp, so a chart without a left axis still
    // starts the pause.
    if (!axis)
        return false;
    RefreshHold hold(m_pChart);
    axis->SetMinMax(min, max);
    return true;
}

void CDlgChart::AddSample(const CDeviceChannel* channel, COLORREF color, double value, double time)
{
    // Samples are dropped while monitoring is off, or when the channel or current series is
    // missing.
    if (!GetSerialCommandPool().IsWatchEnabled() || !channel || !m_pCurrentSeries)
        return;
    RefreshHold hold(m_pChart);
    CChartDateTimeAxis* timeAxis = TimeAxis();
    const std::string format = GetTimeLabelFormat();
    // The label format is read on each sample, so a changed setting shows on the next point.
    if (timeAxis && timeAxis->GetTickLabelFormat() != format)
        timeAxis->SetTickLabelFormat(format);
    const auto [from, to] = LiveTimeRange(time, g_ChartSettings.spanMinutes);
    if (timeAxis)
        timeAxis->SetMinMax(from, to);
    if (m_pCurrentSeries->GetColor() != color)
        m_pCurrentSeries->SetColor(color);
    // Once the channel's sample buffer is full, one old point leaves for each new one.
    if (channel->m_samples.count >= channel->m_samples.capacity)
        m_pCurrentSeries->RemoveFirstPoints(1);
    m_pCurrentSeries->AddPoint({time, value});
    // The new sample decides its own line and, as the spacing after them, those of the two before.
    const ChartPointStore& points = m_pCurrentSeries->Points();
    // Index 0 is never marked. With 10 points, i runs over 7, 8 and 9; with 2 points, only over 1.
    for (uint32_t i = points.Count() > 3 ? points.Count() - 3 : 1; i < points.Count(); ++i) {
        m_pCurrentSeries->SetBeginsLine(i, LivePausedBefore(points.Data(), points.Count(), i));
    }
}

void CDlgChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The chart always covers the whole widget.
    m_pChart->setGeometry(rect());
}
