/*
 * A scroll area whose content widget holds three panels: the LED tile, the live curve and the
 * parameter list. LayoutPanels places them from the viewport's width and then sets the scroll
 * sizes from the panels' sizes. SetCurrentChannel passes a new channel or device to the tile and
 * the list only when one of them changes, but always to the chart. A 100 ms timer then refreshes
 * the tile and the list's read values while the tile has a device, and stops itself when it has
 * none.
 */
#include "dialogs/DlgParamScroll.h"

#include "controls/ChartCtrl.h"
#include "controls/ComboListCtrl.h"
#include "dialogs/ChannelPageLayout.h"
#include "dialogs/DlgChart.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgParam.h"
#include "dialogs/LedTileFace.h"
#include "dialogs/PageScrollArea.h"
#include "model/Project.h"

#include <algorithm>

namespace {

bool SameChannel(const ChannelRef& a, const ChannelRef& b)
{
    // Two references are the same channel when they point to the same record.
    return a.get() == b.get();
}

}  // namespace

CDlgParamScroll::CDlgParamScroll(QWidget* parent) : QScrollArea(parent), m_pContent(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidget(m_pContent);
    CreatePanels();
    connect(&m_refreshTimer, &QTimer::timeout, this, &CDlgParamScroll::OnRefreshTimer);
}

CDlgParamScroll::~CDlgParamScroll()
{
    // The timer stops first; the panels are then deleted before the content widget.
    m_refreshTimer.stop();
    delete m_pLedTile;
    delete m_pParam;
    delete m_pChart;
}

void CDlgParamScroll::CreatePanels()
{
    if (!m_pLedTile) {
        m_pLedTile = new CDlgLedMain(nullptr, {}, m_pContent);
        m_pLedTile->resize(CDlgLedMain::kTileSize, CDlgLedMain::kTileSize);
        // Shows the tile and creates, places and shows its displays.
        m_pLedTile->CreateDigits();
    }
    if (!m_pParam) {
        m_pParam = new CDlgParam(m_pContent);
        m_pParam->show();
    }
    if (!m_pChart) {
        m_pChart = new CDlgChart(m_pContent);
        m_pChart->show();
    }
    LayoutPanels();
}

void CDlgParamScroll::LayoutPanels()
{
    const ChannelPagePanels panels = ChannelPageLayout(viewport()->width());
    if (m_pLedTile)
        m_pLedTile->setGeometry(panels.ledTile);
    if (m_pChart)
        m_pChart->setGeometry(panels.liveCurve);
    if (m_pParam)
        m_pParam->setGeometry(panels.paramList);
    UpdateScrollSizes();
}

PageScrollSizes CDlgParamScroll::ScrollSizes() const
{
    // Sums the panels with a 40 px margin: a 600 px chart beside a 400 px tile gives a width of
    // 1040.
    const int w = (m_pChart ? m_pChart->width() : 0) + (m_pLedTile ? m_pLedTile->width() : 0) + 40;
    const int h = (m_pLedTile ? m_pLedTile->height() : 0) + (m_pParam ? m_pParam->height() : 0) + 40;
    return ComputePageScrollSizes(QSize(w, h), QSize(w, h), viewport()->size());
}

void CDlgParamScroll::UpdateScrollSizes()
{
    ApplyPageScrollSizes(*this, *m_pContent, ScrollSizes());
}

void CDlgParamScroll::SetCurrentChannel(ChannelRef channel, std::shared_ptr<CDevice> device)
{
    if (!SameChannel(channel, m_channel) || device != m_pDevice) {
        const CDeviceChannel* record = channel.get();
        // With no record or no device, the tile shows this default title.
        const std::string title =
            record && device ? FormatChannelTitle(device->m_nDeviceId, record->m_nChannelNo) : "D1-CH1";
        if (m_pLedTile) {
            m_pLedTile->SetDevice(device);
            m_pLedTile->SetChannel(channel);
            m_pLedTile->SetTitle(title);
            m_pLedTile->RefreshValues();
            m_pLedTile->DrawPanel();
            // The refresh runs only while the tile shows a channel, so an idle program does not
            // wake for it.
            if (device && record && !m_refreshTimer.isActive())
                m_refreshTimer.start(kRefreshTimerMs);
        }
        if (m_pParam) {
            m_pParam->SetChannel(channel);
            m_pParam->SetDevice(device);
            // Filling and then refreshing re-checks each row's editability and shows the values
            // read.
            m_pParam->FillParamList();
            m_pParam->RefreshParamValues();
        }
    }
    // Stored only after the comparison above, which needs the old values.
    m_pDevice = device;
    m_channel = channel;
    if (m_pChart) {
        m_pChart->SelectChannel(std::move(device), std::move(channel));
        m_pChart->UpdateTitle();
    }
}

void CDlgParamScroll::RebuildLiveSeries()
{
    if (!m_pChart)
        return;
    m_pChart->RebuildSeries();
    const std::vector<std::shared_ptr<CDevice>> devices = g_Project.Devices();
    if (std::find(devices.begin(), devices.end(), m_pDevice) != devices.end())
        SetCurrentChannel(m_channel, m_pDevice);
    else
        SetCurrentChannel({}, nullptr);
}

void CDlgParamScroll::RefreshValues()
{
    if (m_pLedTile)
        m_pLedTile->RefreshValues();
    if (m_pParam)
        m_pParam->RefreshParamValues();
}

void CDlgParamScroll::RefreshPanels()
{
    if (m_pLedTile)
        m_pLedTile->ResetDisplay();
    if (m_pParam)
        m_pParam->ClearRows();
    if (m_pChart)
        m_pChart->UpdateTitle();
}

void CDlgParamScroll::HidePage()
{
    if (m_pChart)
        m_pChart->hide();
    if (m_pParam)
        m_pParam->hide();
    if (m_pLedTile)
        m_pLedTile->SetTileVisible(false);
    hide();
}

void CDlgParamScroll::ShowPage()
{
    // Laid out before showing, so the panels appear at the viewport's present width.
    LayoutPanels();
    if (m_pChart)
        m_pChart->show();
    if (m_pParam)
        m_pParam->show();
    if (m_pLedTile)
        m_pLedTile->SetTileVisible(true);
    show();
}

void CDlgParamScroll::OnRefreshTimer()
{
    // With no device to show, the timer stops; SetCurrentChannel starts it again.
    if (!m_pLedTile || !m_pLedTile->Device()) {
        m_refreshTimer.stop();
        return;
    }
    m_pLedTile->RefreshValues();
    if (m_pParam)
        m_pParam->ShowReadValues();  // as the tile, what the cycle read
}

void CDlgParamScroll::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    LayoutPanels();
}
