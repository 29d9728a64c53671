#pragma once
#include "dialogs/CurrentSelection.h"
#include "platform/Rect.h"
#include "shell/ChartViewHost.h"
#include "shell/ChartViewPages.h"

#include <QWidget>

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

class CDlgParamScroll;
class CDlgScroll;
class QTabBar;

// The client area of the main frame: a tab control with the overview page (tab 0) and the
// channel page (tab 1). It keeps the current device and channel, switches the pages,
// handles the messages posted to it and turns the sampling clock's beats into a plotted
// sample and logging tasks.
class CChartView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabControlId = 1000;
    static constexpr int kOverviewPageId = 636;
    static constexpr int kChannelPageId = 637;
    static constexpr int kTabHeight = 25;

    explicit CChartView(QWidget* parent = nullptr);
    ~CChartView() override;

    void SetHost(ChartViewHost* host) { m_host = host; }
    // How the two pages are made (the program's pages unless replaced); without a factory
    // the view has no pages.
    void SetPageFactory(ChartViewPageFactory factory) { m_pageFactory = std::move(factory); }

    // Fills the tabs; the view's first time also starts the serial link, the sampling clock
    // and the history database, and creates the pages.
    void OnInitialUpdate();
    // The two steps of the initial update that are not once per view: the tabs (tab 1
    // selected) and, from the page factory, the pages.
    void CreateTabs();
    void CreatePages();

    // A posted message's handling; returns the handler's result (0 for a message the view
    // does not handle).
    intptr_t HandleWindowMessage(unsigned message, uintptr_t wParam, intptr_t lParam);

    int OnSetCurrentDevice(const std::shared_ptr<CDevice>& device);
    int OnSetCurrentChannel(const std::shared_ptr<CDevice>& device, const ChannelRef& channel);
    int OnShowChannelPage(const std::shared_ptr<CDevice>& device, const ChannelRef& channel);
    int OnResetOverview();
    int OnRebuildOverview();
    int OnSampleTick();

    void SelectPage(int page);
    // The selected tab, -1 without a tab control.
    int GetSelectedPage() const;
    void SetCurveRange(double a, double b);
    void ClearPages();
    void ClearPagesForScan();
    void ShowAllDevices();
    void LayoutPages();
    void PlotCurrentChannel();
    void OnActivateFrame(bool active);

    // Monitoring as far as the view is concerned; the sampling clock delivers beats only
    // while it is set.
    void SetWatching(bool on) { m_bWatching = on; }
    bool IsWatching() const { return m_bWatching; }

    ChartViewOverviewPage* OverviewPage() const { return m_pOverviewPage.get(); }
    // The program's pages, null while they do not exist (or when other pages were made).
    CDlgScroll* ScrollPage() const;
    CDlgParamScroll* ParamScrollPage() const;
    ChartViewChannelPage* ChannelPage() const { return m_pChannelPage.get(); }
    QTabBar* TabBar() const { return m_tabBar; }
    QWidget* TabControl() const { return m_tabCtrl; }
    Rect PageRect() const { return m_rcPage; }

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnTabSelChange(int tab);
    // Gives the live curve's value axis the plotted device's range when it is not the range
    // given last (a wider range, or another device's); a range the curve ignores within its
    // pause between changes is given again with the next sample. A range the user set holds
    // while the curve plots the device it was set for.
    void FollowCurveRange(const std::shared_ptr<CDevice>& device);
    // The page's window when the page exists and its window is alive.
    QWidget* OverviewWindow() const;
    QWidget* ChannelWindow() const;

    Rect m_rcPage;
    std::optional<std::pair<double, double>> m_followedRange;
    // The device plotted when the user set the curve's range, while that range holds.
    std::optional<std::weak_ptr<CDevice>> m_userRangeDevice;
    std::atomic<bool> m_bWatching{false};
    std::unique_ptr<ChartViewOverviewPage> m_pOverviewPage;
    std::unique_ptr<ChartViewChannelPage> m_pChannelPage;
    QWidget* m_tabCtrl = nullptr;
    QTabBar* m_tabBar = nullptr;
    ChartViewHost* m_host = nullptr;
    ChartViewPageFactory m_pageFactory;
    bool m_bStarted = false;  // its initial update ran
};

// The main view, set by its initial update: the target of the sampling clock's beats.
extern std::atomic<CChartView*> g_pChartView;
