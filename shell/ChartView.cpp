/*
 * Hosts the overview and channel pages under a tab bar, switches between them and handles the
 * messages posted to the view. The pages come from the factory at the end of OnInitialUpdate,
 * after the tabs, so every page operation first checks OverviewWindow or ChannelWindow and does
 * nothing without the page. The current device and channel live in g_pCurDevice and g_pCurChannel.
 * The message handlers set them, and PlotCurrentChannel reads them on each sample tick to add a
 * point and keep the value axis on the device's range.
 */
#include "shell/ChartView.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/DlgParamScroll.h"
#include "dialogs/DlgScroll.h"
#include "framework/Messages.h"
#include "framework/StringTable.h"
#include "framework/WindowMessage.h"
#include "history/SampleClock.h"
#include "model/ChannelReading.h"
#include "model/Project.h"
#include "platform/OleDate.h"
#include "shell/ChartViewBeats.h"
#include "shell/ChartViewMessages.h"
#include "shell/ChartViewPageAdapters.h"
#include "shell/ChartViewSelection.h"
#include "shell/HistoryDbNotices.h"

#include <QResizeEvent>
#include <QTabBar>

#include <ctime>

// Read from the sampling clock's thread, hence atomic; the destructor clears it only while it
// still names that view.
std::atomic<CChartView*> g_pChartView{nullptr};

namespace {

// Moves a window to a rectangle with its updates held back meanwhile.
void MoveLocked(QWidget* window, const Rect& rect)
{
    // With updates off, the move and the resize cause no paint in between; turning them back on
    // repaints the window once.
    window->setUpdatesEnabled(false);
    window->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    window->setUpdatesEnabled(true);
}

}  // namespace

// The tab control starts hidden and is shown by CreateTabs; the factory defaults to the program's
// own pages.
CChartView::CChartView(QWidget* parent) : QWidget(parent), m_pageFactory(MakeChartViewPages)
{
    m_tabCtrl = new QWidget(this);
    m_tabCtrl->setObjectName(QStringLiteral("tabControl"));
    m_tabCtrl->setProperty("controlId", kTabControlId);
    m_tabCtrl->hide();
    m_tabBar = new QTabBar(m_tabCtrl);
    m_tabBar->setDrawBase(true);
    m_tabBar->setExpanding(false);
    // Only user tab changes reach SelectPage this way: every change made from code blocks the
    // bar's signals, so SelectPage is never re-entered.
    connect(m_tabBar, &QTabBar::currentChanged, this, &CChartView::OnTabSelChange);
}

CChartView::~CChartView()
{
    CChartView* self = this;
    // compare_exchange clears the global only when it points to this view, so destroying a view
    // that never started leaves the started view's clock running.
    if (g_pChartView.compare_exchange_strong(self, nullptr)) {
        // The clock's thread may be waiting for this view; it ends before the view does.
        StopSampleTimer();
    }
    // The pages' windows are children of the tab control and go with it.
    m_pOverviewPage.reset();
    m_pChannelPage.reset();
}

void CChartView::OnInitialUpdate()
{
    CreateTabs();
    // CreateTabs runs on every call, the rest once per view: a second call selects tab 1 again and
    // lays out, but does not restart the link, the clock or the database.
    if (m_bStarted) {
        return;
    }
    m_bStarted = true;
    if (m_host) {
        m_host->StartSerialLink();
        m_host->UpdateStatusBar();
    }
    // The view is published before the clock starts, so the first beat already finds a target
    // instead of being dropped.
    g_pChartView = this;
    StartSampleTimer(IsChartViewWatching, DeliverSampleBeat);
    OpenHistoryDbAtStart();
    TellHistoryWriteFailures();
    CreatePages();
}

void CChartView::CreateTabs()
{
    // On a repeat call with both pages present, the channel page is shown to match tab 1, which is
    // selected below.
    if (OverviewWindow() && ChannelWindow()) {
        m_pOverviewPage->HidePage();
        m_pChannelPage->ShowPage();
    }
    // Tabs are added once; while the bar is empty, adding a tab would emit currentChanged and call
    // SelectPage before any page exists, so signals are blocked.
    if (m_tabBar->count() == 0) {
        const QSignalBlocker quiet(m_tabBar);
        m_tabBar->addTab(LoadQString(10115));
        m_tabBar->addTab(LoadQString(35012));
    }
    {
        const QSignalBlocker quiet(m_tabBar);
        m_tabBar->setCurrentIndex(1);
    }
    m_tabCtrl->show();
    LayoutPages();
}

void CChartView::CreatePages()
{
    if (!m_pageFactory) {
        return;
    }
    // The factory may leave either page empty; every later use checks for it.
    ChartViewPages pages = m_pageFactory(m_tabCtrl);
    m_pOverviewPage = std::move(pages.overview);
    m_pChannelPage = std::move(pages.channel);
    if (QWidget* window = OverviewWindow()) {
        window->setProperty("controlId", kOverviewPageId);
        window->show();
    }
    if (QWidget* window = ChannelWindow()) {
        window->setProperty("controlId", kChannelPageId);
        window->show();
    }
    LayoutPages();
    // Until the first selection, the page of the selected tab is the one visible.
    SelectPage(GetSelectedPage());
}

QWidget* CChartView::OverviewWindow() const
{
    return m_pOverviewPage ? m_pOverviewPage->Widget() : nullptr;
}

QWidget* CChartView::ChannelWindow() const
{
    return m_pChannelPage ? m_pChannelPage->Widget() : nullptr;
}

CDlgScroll* CChartView::ScrollPage() const
{
    // qobject_cast gives null both without a page and when the factory made a page of another
    // class.
    return qobject_cast<CDlgScroll*>(OverviewWindow());
}

CDlgParamScroll* CChartView::ParamScrollPage() const
{
    return qobject_cast<CDlgParamScroll*>(ChannelWindow());
}

bool CChartView::event(QEvent* event)
{
    // Posted window messages arrive as one custom event type and are consumed here; every other
    // event goes on to QWidget.
    if (event->type() == WindowMessageEvent::EventType()) {
        const auto* message = static_cast<const WindowMessageEvent*>(event);
        HandleWindowMessage(message->Message(), message->WParam(), message->LParam());
        return true;
    }
    return QWidget::event(event);
}

intptr_t CChartView::HandleWindowMessage(unsigned message, uintptr_t wParam, intptr_t lParam)
{
    // A message naming a device that is no longer in the project is dropped.
    const std::shared_ptr<CDevice> device = FindMessageDevice(wParam);
    // wParam 0 names no device, so such messages still run with a null device; only a nonzero
    // wParam that FindMessageDevice cannot resolve counts as a gone device.
    const bool deviceGone = wParam != 0 && !device;
    switch (message) {
    case WM_SET_CURRENT_CHANNEL:
        return deviceGone ? 0 : OnSetCurrentChannel(device, FindMessageChannel(device, lParam));
    case WM_SELECT_PAGE:
        // Here wParam carries the page index, not a device, so deviceGone is not consulted.
        SelectPage(static_cast<int>(wParam));
        return 1;
    case WM_REBUILD_OVERVIEW:
        return OnRebuildOverview();
    case WM_SAMPLE_TICK:
        return OnSampleTick();
    case WM_SET_CURRENT_DEVICE:
        return deviceGone ? 0 : OnSetCurrentDevice(device);
    case WM_SHOW_CHANNEL_PAGE:
        return deviceGone ? 0 : OnShowChannelPage(device, FindMessageChannel(device, lParam));
    case WM_RESET_OVERVIEW:
        return OnResetOverview();
    default:
        return 0;
    }
}

void CChartView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size();
    MoveLocked(m_tabCtrl, Rect{5, 5, size.width(), size.height()});
    // The pages are laid out after the tab control takes its new size, since LayoutPages reads
    // that control's width and height.
    LayoutPages();
}

void CChartView::LayoutPages()
{
    m_tabBar->setGeometry(0, 0, m_tabCtrl->width(), kTabHeight);
    // Pages sit below the kTabHeight strip, in the tab control's coordinates.
    m_rcPage = Rect{0, kTabHeight, m_tabCtrl->width(), m_tabCtrl->height()};
    if (QWidget* window = OverviewWindow()) {
        MoveLocked(window, m_rcPage);
        m_pOverviewPage->LayoutTiles();
    }
    if (QWidget* window = ChannelWindow()) {
        MoveLocked(window, m_rcPage);
        m_pChannelPage->LayoutPanels();
    }
}

void CChartView::SelectPage(int page)
{
    // A value other than 0 or 1 shows or hides no page.
    if (page == 0) {
        if (ChannelWindow()) {
            m_pChannelPage->HidePage();
        }
        if (OverviewWindow()) {
            m_pOverviewPage->ShowPage();
        }
    } else if (page == 1) {
        if (OverviewWindow()) {
            m_pOverviewPage->HidePage();
        }
        if (ChannelWindow()) {
            m_pChannelPage->ShowPage();
        }
    }
    // The bar is synced with its signals blocked, so a selection made from code does not come back
    // through OnTabSelChange.
    if (m_tabBar->currentIndex() != page) {
        const QSignalBlocker quiet(m_tabBar);
        m_tabBar->setCurrentIndex(page);
    }
}

void CChartView::OnTabSelChange(int tab)
{
    SelectPage(tab);
}

int CChartView::GetSelectedPage() const
{
    return m_tabBar->currentIndex();
}

int CChartView::OnSetCurrentDevice(const std::shared_ptr<CDevice>& device)
{
    if (!OverviewWindow()) {
        return 0;
    }
    // The filter applies even while the channel page is on view; only an overview already on view
    // is reselected and refreshed now.
    g_pCurDevice = device;
    m_pOverviewPage->FilterTiles(device);
    if (GetSelectedPage() == 0) {
        SelectPage(0);
        m_pOverviewPage->RefreshTiles();
    }
    return 1;
}

int CChartView::OnSetCurrentChannel(const std::shared_ptr<CDevice>& device, const ChannelRef& channel)
{
    if (!ChannelWindow()) {
        return 0;
    }
    const ChannelChoice choice = ChooseChannel(device, channel, g_Project.Devices());
    // The channel page is re-pointed only when the chosen channel differs from the current one,
    // but its values are refreshed either way.
    if (!SameChannel(choice.channel, g_pCurChannel)) {
        m_pChannelPage->SetCurrentChannel(choice.channel, choice.device);
        g_pCurChannel = choice.channel;
    }
    m_pChannelPage->RefreshValues();
    return 1;
}

int CChartView::OnShowChannelPage(const std::shared_ptr<CDevice>& device, const ChannelRef& channel)
{
    if (!ChannelWindow()) {
        return 0;
    }
    // The selection changes before the tab check, so a call while tab 1 is already on view still
    // switches channel, yet returns 0.
    g_pCurChannel = channel;
    g_pCurDevice = device;
    m_pChannelPage->SetCurrentChannel(channel, device);
    if (GetSelectedPage() == 1) {
        return 0;
    }
    SelectPage(1);
    return 1;
}

int CChartView::OnResetOverview()
{
    if (OverviewWindow()) {
        m_pOverviewPage->FilterTiles(nullptr);
        m_pOverviewPage->LayoutTiles();
        m_pOverviewPage->ShowFilteredTiles();
    }
    // The device is cleared whether or not an overview exists, and the view always ends on tab 0.
    g_pCurDevice = nullptr;
    if (m_tabCtrl->isHidden()) {
        m_tabCtrl->show();
    }
    LayoutPages();
    if (GetSelectedPage() != 0) {
        SelectPage(0);
    }
    return 1;
}

void CChartView::ShowAllDevices()
{
    if (!OverviewWindow()) {
        return;
    }
    m_pOverviewPage->FilterTiles(nullptr);
    m_pOverviewPage->LayoutTiles();
    m_pOverviewPage->ShowFilteredTiles();
    SelectPage(0);
}

int CChartView::OnRebuildOverview()
{
    if (OverviewWindow()) {
        m_pOverviewPage->DestroyAllTiles();
    }
    for (const std::shared_ptr<CDevice>& device : g_Project.Devices()) {
        // Each device gets one LED tile per channel, up to kMaxChannels; a device reporting more
        // channels gets tiles only for its first kMaxChannels.
        for (uint32_t j = 0; j < device->m_nChannelCount && j < kMaxChannels; ++j) {
            if (OverviewWindow()) {
                m_pOverviewPage->AddLedTile(device, j);
            }
        }
    }
    if (OverviewWindow()) {
        // The new tiles take the old ones' place: those of the current device (all without
        // one), shown with their displays while the overview is the page on view.
        m_pOverviewPage->FilterTiles(g_pCurDevice);
        m_pOverviewPage->LayoutTiles();
        if (GetSelectedPage() == 0) {
            m_pOverviewPage->ShowFilteredTiles();
        }
    }
    if (ChannelWindow() && m_pChannelPage->HasLiveCurve()) {
        m_pChannelPage->RebuildSeries();
    }
    return 0;
}

void CChartView::ClearPages()
{
    if (OverviewWindow()) {
        m_pOverviewPage->DestroyAllTiles();
    }
    if (ChannelWindow()) {
        m_pChannelPage->RefreshPanels();
        m_pChannelPage->SetCurrentChannel({}, nullptr);
    }
    g_pCurDevice = nullptr;
    g_pCurChannel = {};
    // Unlike ClearPagesForScan, this also refreshes the channel panels and ends on tab 1.
    if (GetSelectedPage() != 1) {
        SelectPage(1);
    }
}

void CChartView::ClearPagesForScan()
{
    if (OverviewWindow()) {
        m_pOverviewPage->DestroyAllTiles();
    }
    g_pCurDevice = nullptr;
    g_pCurChannel = {};
    if (ChannelWindow()) {
        m_pChannelPage->SetCurrentChannel({}, nullptr);
    }
}

void CChartView::SetCurveRange(double a, double b)
{
    if (m_pChannelPage && m_pChannelPage->HasLiveCurve()) {
        // The bounds may come in either order: 100 and 0 give the axis 0 to 100. Tying the range
        // to the current channel's device makes FollowCurveRange keep it until another device is
        // plotted; without a live curve the call does nothing.
        m_pChannelPage->SetUserValueAxisRange(std::min(a, b), std::max(a, b));
        m_userRangeDevice = g_pCurChannel.device;
    }
}

int CChartView::OnSampleTick()
{
    PlotCurrentChannel();
    return 1;
}

void CChartView::PlotCurrentChannel()
{
    // Samples carry the wall-clock time in whole seconds, converted by OleDateFromUnixTime.
    const double now = OleDateFromUnixTime(static_cast<int64_t>(std::time(nullptr)));
    const ChannelRef channel = g_pCurChannel;
    // The channel's own device: the current device may for a while be another one (a
    // report that arrived after the user chose a channel elsewhere).
    const std::shared_ptr<CDevice> device = channel.device;
    // Nothing is plotted without a current device, when ShouldPlotCurrentChannel refuses the
    // channel for the pool's watch state, or without a channel page.
    if (!g_pCurDevice || !ShouldPlotCurrentChannel(GetSerialCommandPool().IsWatchEnabled(), device, channel) ||
        !ChannelWindow()) {
        return;
    }
    m_pChannelPage->SetCurrentChannel(channel, device);
    if (!m_pChannelPage->HasLiveCurve()) {
        return;
    }
    // A value not read under the decimal points in force is no sample: the curve waits a second.
    const std::optional<ChannelReading> reading =
        TakeChannelReading(*device, static_cast<uint32_t>(channel->m_nChannelNo) - 1);
    if (!reading) {
        return;
    }
    const double value = reading->ScaledPV();
    channel->PushChannelSample(now, value);
    m_pChannelPage->AddSample(channel, channel->m_crCurve, value, now);
    // Read after the push, so the new value is already within the minimum and maximum.
    const double minValue = channel->m_samples.minValue;
    const double maxValue = channel->m_samples.maxValue;
    // A channel's first sample makes its curve visible; after that, a series that exists but is
    // hidden is shown again.
    if (!channel->m_bCurveVisible) {
        channel->m_bCurveVisible = true;
        m_pChannelPage->ShowCurrentSeries();
    } else if (m_pChannelPage->HasCurrentSeries() && !m_pChannelPage->IsCurrentSeriesVisible()) {
        m_pChannelPage->ShowCurrentSeries();
    }
    UpdateCurveRange(*device, minValue, maxValue);
    FollowCurveRange(device);
}

void CChartView::FollowCurveRange(const std::shared_ptr<CDevice>& device)
{
    if (m_userRangeDevice) {
        // The user's range holds while lock() yields the device being plotted; any other device
        // drops it along with the followed range.
        if (m_userRangeDevice->lock() == device) {
            return;
        }
        // The curve left the user's device: the next range given is the automatic one.
        m_userRangeDevice.reset();
        m_followedRange.reset();
    }
    const std::pair<double, double> range{device->m_dRangeLow, device->m_dRangeHigh};
    // The range is recorded only when SetValueAxisRange accepts it; a refused range still differs
    // from m_followedRange and is offered again with the next sample.
    if (range != m_followedRange && m_pChannelPage->SetValueAxisRange(range.first, range.second)) {
        m_followedRange = range;
    }
}

void CChartView::OnActivateFrame(bool active)
{
    // Only activation raises and restores the view; deactivation does nothing.
    if (active) {
        raise();
        showNormal();
    }
}
