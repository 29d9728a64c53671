/*
 * Implements the recording pages and the harness. Each page override appends its name to log or
 * stores its arguments, so tests can assert what the chart view asked for and in what order.
 * ViewWithPages builds a CChartView with these pages, and AddProjectDevice adds a configured
 * device to the global project.
 */
#include "ChartViewTestPages.h"

#include "model/Project.h"

void RecordingOverviewPage::FilterTiles(const std::shared_ptr<CDevice>& device)
{
    filter = device;
    // A null device means all tiles, and the log tells the two cases apart.
    log.push_back(device ? "FilterTiles(device)" : "FilterTiles(all)");
}

void RecordingOverviewPage::ShowPage()
{
    m_window->show();
    log.push_back("ShowPage");
}

void RecordingOverviewPage::HidePage()
{
    m_window->hide();
    log.push_back("HidePage");
}

void RecordingOverviewPage::AddLedTile(const std::shared_ptr<CDevice>& device, uint32_t channel)
{
    // Tiles are recorded without a log entry, so tests check tiles rather than log for them.
    tiles.emplace_back(device.get(), channel);
}

void RecordingOverviewPage::DestroyAllTiles()
{
    tiles.clear();
    log.push_back("DestroyAllTiles");
}

void RecordingChannelPage::SetCurrentChannel(const ChannelRef& channel, const std::shared_ptr<CDevice>& device)
{
    shownChannel = channel;
    shownDevice = device;
    log.push_back("SetCurrentChannel");
}

void RecordingChannelPage::ShowPage()
{
    m_window->show();
    log.push_back("ShowPage");
}

void RecordingChannelPage::HidePage()
{
    m_window->hide();
    log.push_back("HidePage");
}

void RecordingChannelPage::AddSample(const ChannelRef&, COLORREF, double value, double)
{
    samples.push_back(value);
}

bool RecordingChannelPage::SetValueAxisRange(double min, double max)
{
    axis = {min, max};
    return true;
}

void RecordingChannelPage::ShowCurrentSeries()
{
    seriesVisible = true;
    log.push_back("ShowCurrentSeries");
}

ViewWithPages::ViewWithPages()
{
    RestoreCNumericAndTime();
    view = std::make_unique<CChartView>();
    // The factory is installed before CreateTabs and CreatePages run. It returns recording pages
    // whose widgets are children of the tab control it receives.
    view->SetPageFactory([](QWidget* tabControl) {
        return ChartViewPages{std::make_unique<RecordingOverviewPage>(tabControl),
                              std::make_unique<RecordingChannelPage>(tabControl)};
    });
    view->resize(1200, 800);
    view->CreateTabs();
    view->CreatePages();
    view->show();
    // The logs are cleared after setup, so a test sees only the calls caused by its own actions.
    Overview().log.clear();
    Channel().log.clear();
}

ViewWithPages::~ViewWithPages()
{
    view.reset();
    g_Project.ClearDevices();
    g_pCurDevice = nullptr;
    g_pCurChannel = {};
}

RecordingOverviewPage& ViewWithPages::Overview() const
{
    return static_cast<RecordingOverviewPage&>(*view->OverviewPage());
}

RecordingChannelPage& ViewWithPages::Channel() const
{
    return static_cast<RecordingChannelPage&>(*view->ChannelPage());
}

std::shared_ptr<CDevice> AddProjectDevice(uint16_t station, uint32_t channels, bool online, const std::string& showName)
{
    auto device = std::make_shared<CDevice>();
    device->SetChannelCount(channels);
    device->m_nChannelCount = channels;
    device->SetDeviceStation(static_cast<uint8_t>(station));
    device->m_nStation = station;
    device->m_bOnline = online;
    device->SetShowName(showName);
    // Channel numbers are set, counting from 1, for all kMaxChannels slots, not only the first
    // `channels`.
    for (uint32_t i = 0; i < kMaxChannels; ++i) {
        device->m_channels[i].m_nChannelNo = static_cast<uint16_t>(i + 1);
    }
    // The values are marked as read so the view can sample the device at once. A test can undo
    // this with ForgetValuesRead.
    device->NoteValuesRead(channels);
    g_Project.AddDevice(device);
    return device;
}
