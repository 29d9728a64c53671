/*
 * Declares test doubles for the chart view's two pages and its host frame, plus a harness that
 * builds a view with those pages. The recording pages own real child widgets of the tab control
 * and append each call to log or store its arguments. RecordingFrame does the same for the host
 * calls of the view and the project pane. ViewWithPages wires the pages in through the view's page
 * factory and resets the global project and current selection when it is destroyed.
 */
#pragma once
#include "TestApplication.h"
#include "shell/ChartView.h"
#include "shell/ChartViewHost.h"
#include "shell/ChartViewPages.h"
#include "shell/ProjectPaneHost.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

// Pages that record what the view asks of them, on real child windows.
class RecordingOverviewPage final : public ChartViewOverviewPage {
public:
    // The widget's parent is the tab control, so Qt deletes it with its parent. QPointer then
    // becomes null instead of dangling.
    explicit RecordingOverviewPage(QWidget* parent) : m_window(new QWidget(parent)) {}
    QWidget* Widget() const override { return m_window; }
    void FilterTiles(const std::shared_ptr<CDevice>& device) override;
    void LayoutTiles() override { log.push_back("LayoutTiles"); }
    void ShowFilteredTiles() override { log.push_back("ShowFilteredTiles"); }
    void ShowPage() override;
    void HidePage() override;
    void RefreshTiles() override { log.push_back("RefreshTiles"); }
    void AddLedTile(const std::shared_ptr<CDevice>& device, uint32_t channel) override;
    void DestroyAllTiles() override;

    std::vector<std::string> log;
    std::shared_ptr<CDevice> filter;
    // Each AddLedTile call appends a raw device pointer and channel index, and DestroyAllTiles
    // empties the list.
    std::vector<std::pair<CDevice*, uint32_t>> tiles;

private:
    QPointer<QWidget> m_window;
};

class RecordingChannelPage final : public ChartViewChannelPage {
public:
    explicit RecordingChannelPage(QWidget* parent) : m_window(new QWidget(parent)) {}
    QWidget* Widget() const override { return m_window; }
    void SetCurrentChannel(const ChannelRef& channel, const std::shared_ptr<CDevice>& device) override;
    void RefreshValues() override { log.push_back("RefreshValues"); }
    void RefreshPanels() override { log.push_back("RefreshPanels"); }
    void ShowPage() override;
    void HidePage() override;
    void LayoutPanels() override { log.push_back("LayoutPanels"); }
    // HasLiveCurve and HasCurrentSeries are fixed at true. Series visibility starts false, and
    // only ShowCurrentSeries sets it.
    bool HasLiveCurve() const override { return true; }
    void AddSample(const ChannelRef& channel, COLORREF colour, double value, double time) override;
    void RebuildSeries() override { log.push_back("RebuildSeries"); }
    bool SetValueAxisRange(double min, double max) override;
    // SetValueAxisRange and SetUserValueAxisRange both store into axis, which starts at 0 to 50.
    void SetUserValueAxisRange(double min, double max) override { axis = {min, max}; }
    bool HasCurrentSeries() const override { return true; }
    bool IsCurrentSeriesVisible() const override { return seriesVisible; }
    void ShowCurrentSeries() override;

    std::vector<std::string> log;
    ChannelRef shownChannel;
    std::shared_ptr<CDevice> shownDevice;
    std::vector<double> samples;
    bool seriesVisible = false;
    std::pair<double, double> axis{0, 50};

private:
    QPointer<QWidget> m_window;
};

// A frame that counts the view's and the pane's calls.
class RecordingFrame final : public ChartViewHost, public ProjectPaneHost {
public:
    void StartSerialLink() override { calls.push_back("StartSerialLink"); }
    void UpdateStatusBar() override { calls.push_back("UpdateStatusBar"); }
    // Returns whatever view the test assigned, which is null until then.
    CChartView* GetChartView() override { return view; }
    void ScanDevices() override { calls.push_back("ScanDevices"); }
    void ConnectAllDevices() override { calls.push_back("ConnectAllDevices"); }
    void OnDeviceProperties() override { calls.push_back("OnDeviceProperties"); }
    void OnGetModel() override { calls.push_back("OnGetModel"); }
    void OnDeleteDevice() override { calls.push_back("OnDeleteDevice"); }
    void OnRenameChannel() override { calls.push_back("OnRenameChannel"); }
    void OnReadChannelParams() override { calls.push_back("OnReadChannelParams"); }

    CChartView* view = nullptr;
    std::vector<std::string> calls;
};

// A main view with recording pages, its tabs filled and its pages made, without the
// start-up of the serial link, clock and database (which runs once per process).
struct ViewWithPages {
    ViewWithPages();
    ~ViewWithPages();
    RecordingOverviewPage& Overview() const;
    RecordingChannelPage& Channel() const;

    // The view is held in a unique_ptr so the destructor can destroy it before clearing the
    // project.
    std::unique_ptr<CChartView> view;
};

// A device of the project with `channels` channels, online or not.
std::shared_ptr<CDevice> AddProjectDevice(uint16_t station, uint32_t channels, bool online,
                                          const std::string& showName = {});
