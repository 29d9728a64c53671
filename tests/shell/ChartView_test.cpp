/*
 * Tests CChartView, the two-page chart window, mostly through window messages that are posted and
 * then flushed, so each effect can be checked on the next line. Other tests call a handler
 * directly to see what it returns. The recording overview and channel pages log their calls and
 * keep what they were shown, and the tests compare those logs. Covered areas: layout and page
 * selection, the current device and channel globals, overview tile rebuilds, and the sample beats
 * that plot the current channel and queue history logging. Tests that change process globals such
 * as the module folder, database path, message box handler or g_pChartView set them back before
 * they end.
 */
#include "ChartViewTestPages.h"
#include "FakeTimeSource.h"
#include "TempDir.h"
#include "comm/SerialCommandPool.h"
#include "framework/MessageBox.h"
#include "framework/Messages.h"
#include "framework/ReceiverThreadCall.h"
#include "framework/WindowMessage.h"
#include "history/HistoryDb.h"
#include "history/HistoryMaintenance.h"
#include "history/SQLTaskPool.h"
#include "history/SampleClock.h"
#include "model/ChartSettings.h"
#include "model/Project.h"
#include "platform/ModuleDir.h"
#include "shell/ChartViewBeats.h"
#include "shell/ChartViewMessages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTabBar>

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

namespace {

// Fixture that adds the shared view and its recording pages to a gtest test. TearDown turns serial
// watching off, so a test that enabled it cannot make the next test's sample ticks plot.
struct ChartViewTest : ::testing::Test, ViewWithPages {
    void TearDown() override { GetSerialCommandPool().SetWatchEnabled(false); }
    // Posts the message and then delivers the view's posted events at once. Without the flush, the
    // handler would only run at some later event loop pass, after the test's checks.
    void Post(unsigned message, uintptr_t wParam = 0, intptr_t lParam = 0)
    {
        PostWindowMessage(view.get(), message, wParam, lParam);
        QCoreApplication::sendPostedEvents(view.get());
    }
};

// The one initial update of the process: tabs, the frame's start-up calls, the clock, the
// database (here a folder in its place, so it cannot open) and the pages.
TEST(ChartViewInitialUpdate, StartsOnceAndGoesOnWithoutTheDatabase)
{
    // RestoreCNumericAndTime runs first. The module folder is then pointed at a temp dir and the
    // database path is reset, so the path is computed again under that folder.
    RestoreCNumericAndTime();
    TempDir dir;
    SetModuleDirOverride(dir.Path());
    ResetDatabasePathForTests();
    // A directory is created at the database file's path, so opening it as a database fails and
    // the error path runs.
    std::filesystem::create_directories(dir.File("db/db_qm6.db3"));
    std::vector<QString> boxes;
    // Records each box text and answers IDOK, so no modal dialog blocks the test.
    SetMessageBoxHandler([&boxes](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return IDOK;
    });
    RecordingFrame frame;
    int factoryRuns = 0;
    {
        CChartView view;
        view.SetHost(&frame);
        view.SetPageFactory([&factoryRuns](QWidget* tabControl) {
            ++factoryRuns;
            return ChartViewPages{std::make_unique<RecordingOverviewPage>(tabControl),
                                  std::make_unique<RecordingChannelPage>(tabControl)};
        });
        // The second call must be a no-op: the factory count of 1, the two frame calls and the
        // single box below all show it did nothing again.
        view.OnInitialUpdate();
        view.OnInitialUpdate();

        EXPECT_EQ(view.TabBar()->count(), 2);
        EXPECT_EQ(view.TabBar()->tabText(0), "主界面");
        EXPECT_EQ(view.TabBar()->tabText(1), "参数区");
        EXPECT_EQ(view.GetSelectedPage(), 1);
        // The view is registered globally while it lives; after the scope ends, the check below
        // shows the destructor clears the registration.
        EXPECT_EQ(g_pChartView.load(), &view);
        EXPECT_EQ(factoryRuns, 1);
        EXPECT_EQ(frame.calls, (std::vector<std::string>{"StartSerialLink", "UpdateStatusBar"}));
        ASSERT_EQ(boxes.size(), 1u);
        // The failure names the file and why it does not open.
        EXPECT_TRUE(boxes[0].startsWith(QString::fromStdString("初始化sqlite失败，请以右键以管理员方式运行！\n\n原因：历史数据库 " +
                                                               dir.File("db/db_qm6.db3") + " 无法打开（")))
            << boxes[0].toStdString();
        EXPECT_FALSE(g_bHistoryDbOpen);
        EXPECT_EQ(view.OverviewPage()->Widget()->property("controlId").toInt(), 636);
        EXPECT_EQ(view.ChannelPage()->Widget()->property("controlId").toInt(), 637);
        // Visibility only means something once the view is shown. Only the selected page, the
        // channel page, is visible.
        view.show();
        EXPECT_FALSE(view.OverviewPage()->Widget()->isVisible());
        EXPECT_TRUE(view.ChannelPage()->Widget()->isVisible());
    }
    EXPECT_EQ(g_pChartView.load(), nullptr);
    // Restores the handler, the module folder and the database path for the tests that follow.
    SetMessageBoxHandler({});
    SetModuleDirOverride({});
    ResetDatabasePathForTests();
}

// Worked numbers: a 900x600 view places the tab control at inset 5, so it is 895x595. PageRect
// holds edges (left 0, top 25, right 895, bottom 595). Each page widget gets x 0, y 25, width 895
// and height 595-25=570.
TEST_F(ChartViewTest, TabControlAndPagesFollowTheViewSize)
{
    view->resize(900, 600);
    EXPECT_EQ(view->TabControl()->geometry(), QRect(5, 5, 895, 595));
    EXPECT_EQ(view->PageRect(), (Rect{0, 25, 895, 595}));
    EXPECT_EQ(view->OverviewPage()->Widget()->geometry(), QRect(0, 25, 895, 570));
    EXPECT_EQ(view->ChannelPage()->Widget()->geometry(), QRect(0, 25, 895, 570));
}

TEST_F(ChartViewTest, SelectingAPageShowsOneAndHidesTheOther)
{
    view->SelectPage(0);
    EXPECT_EQ(view->GetSelectedPage(), 0);
    EXPECT_TRUE(view->OverviewPage()->Widget()->isVisible());
    EXPECT_FALSE(view->ChannelPage()->Widget()->isVisible());

    // Changing the tab bar's index acts like a user click and switches the visible page as
    // SelectPage does.
    view->TabBar()->setCurrentIndex(1);  // a click on the tab
    EXPECT_FALSE(view->OverviewPage()->Widget()->isVisible());
    EXPECT_TRUE(view->ChannelPage()->Widget()->isVisible());

    Channel().log.clear();
    // Index 7 is past both pages. It leaves page 1 selected and calls nothing on the channel page.
    Post(WM_SELECT_PAGE, 7);
    EXPECT_EQ(view->GetSelectedPage(), 1);
    EXPECT_TRUE(Channel().log.empty());
}

TEST_F(ChartViewTest, SetCurrentChannelDefaultsAndRefreshes)
{
    const auto first = AddProjectDevice(1, 2, true);
    const auto second = AddProjectDevice(2, 3, true);

    // The device id comes with a channel id of 0, so the first channel of that device becomes
    // current and the channel page shows that device. g_pCurDevice is not touched.
    Post(WM_SET_CURRENT_CHANNEL, DeviceMessageId(second.get()), 0);
    EXPECT_EQ(g_pCurChannel.get(), &second->m_channels[0]);
    EXPECT_EQ(Channel().shownDevice, second);
    EXPECT_EQ(g_pCurDevice, nullptr);  // the device is set by its own message

    Channel().log.clear();
    // Asking again for the channel that is already current only refreshes the values; the channel
    // page is not reset.
    Post(WM_SET_CURRENT_CHANNEL, DeviceMessageId(second.get()), ChannelMessageId({second, 0}));
    EXPECT_EQ(Channel().log, (std::vector<std::string>{"RefreshValues"}));

    // With neither id given, the handler falls back to the first project device's first channel.
    Post(WM_SET_CURRENT_CHANNEL, 0, 0);
    EXPECT_EQ(g_pCurChannel.get(), &first->m_channels[0]);

    // With no devices at all, the handler still returns 1 and leaves no current channel.
    g_Project.ClearDevices();
    g_pCurChannel = {};
    EXPECT_EQ(view->OnSetCurrentChannel(nullptr, {}), 1);
    EXPECT_FALSE(g_pCurChannel);
}

TEST_F(ChartViewTest, MessagesAboutADeviceThatLeftTheProjectAreDropped)
{
    const auto device = AddProjectDevice(1, 2, true);
    // The id is taken while the device is in the project. Once the project is cleared, it matches
    // no device, so each handler below returns 0 and neither page is called.
    const uintptr_t id = DeviceMessageId(device.get());
    g_Project.ClearDevices();
    Channel().log.clear();
    Overview().log.clear();

    EXPECT_EQ(view->HandleWindowMessage(WM_SET_CURRENT_DEVICE, id, 0), 0);
    EXPECT_EQ(view->HandleWindowMessage(WM_SET_CURRENT_CHANNEL, id, 1), 0);
    EXPECT_EQ(view->HandleWindowMessage(WM_SHOW_CHANNEL_PAGE, id, 1), 0);
    EXPECT_TRUE(Channel().log.empty());
    EXPECT_TRUE(Overview().log.empty());
}

TEST_F(ChartViewTest, SetCurrentDeviceFiltersTheTilesAndRefreshesOnTheOverview)
{
    const auto device = AddProjectDevice(1, 2, true);
    // A direct call returns 1. The channel page is still selected, so the overview only filters
    // its tiles and gets no ShowPage or RefreshTiles.
    EXPECT_EQ(view->OnSetCurrentDevice(device), 1);
    EXPECT_EQ(g_pCurDevice, device);
    EXPECT_EQ(Overview().filter, device);
    EXPECT_EQ(Overview().log, (std::vector<std::string>{"FilterTiles(device)"}));

    view->SelectPage(0);
    Overview().log.clear();
    // With the overview selected, a device id of 0 clears the current device. The overview then
    // shows all tiles, is shown and refreshes, in that order.
    Post(WM_SET_CURRENT_DEVICE, 0);
    EXPECT_EQ(g_pCurDevice, nullptr);
    EXPECT_EQ(Overview().log, (std::vector<std::string>{"FilterTiles(all)", "ShowPage", "RefreshTiles"}));
}

TEST_F(ChartViewTest, ShowChannelPageSwitchesOnlyWhenTheOverviewIsSelected)
{
    const auto device = AddProjectDevice(1, 4, true);
    view->SelectPage(0);
    // From the overview the call switches to the channel page, returns 1, and makes the device and
    // its channel 2 current.
    EXPECT_EQ(view->OnShowChannelPage(device, {device, 2}), 1);
    EXPECT_EQ(view->GetSelectedPage(), 1);
    EXPECT_EQ(g_pCurDevice, device);
    EXPECT_EQ(g_pCurChannel.get(), &device->m_channels[2]);

    // With the channel page already selected it returns 0 but still shows the new channel.
    EXPECT_EQ(view->OnShowChannelPage(device, {device, 3}), 0);
    EXPECT_EQ(Channel().shownChannel.get(), &device->m_channels[3]);
    EXPECT_EQ(view->GetSelectedPage(), 1);
}

TEST_F(ChartViewTest, ResetOverviewShowsAllTilesWithoutACurrentDevice)
{
    const auto device = AddProjectDevice(1, 2, true);
    g_pCurDevice = device;
    EXPECT_EQ(view->GetSelectedPage(), 1);
    Overview().log.clear();
    // The reset drops the current device and selects the overview. Its log starts with the
    // unfiltered filter and contains ShowFilteredTiles at some later point.
    Post(WM_RESET_OVERVIEW);
    EXPECT_EQ(g_pCurDevice, nullptr);
    EXPECT_EQ(view->GetSelectedPage(), 0);
    EXPECT_EQ(Overview().filter, nullptr);
    EXPECT_EQ(Overview().log.front(), "FilterTiles(all)");
    EXPECT_NE(std::find(Overview().log.begin(), Overview().log.end(), "ShowFilteredTiles"), Overview().log.end());
}

TEST_F(ChartViewTest, RebuildMakesATileForEachOfTheFirstEightChannels)
{
    // A device with 0 channels gives no tiles. For the third device, m_nChannelCount is raised to
    // 10 while it has eight channel entries. The rebuild replaces the old tile with 0 + 2 + 8 = 10
    // tiles, and index 9 is that device's channel 7.
    const auto none = AddProjectDevice(1, 0, true);
    const auto two = AddProjectDevice(2, 2, true);
    const auto many = AddProjectDevice(3, 8, true);
    many->m_nChannelCount = 10;
    Overview().tiles.emplace_back(nullptr, 0);  // a tile of before

    Post(WM_REBUILD_OVERVIEW);
    ASSERT_EQ(Overview().tiles.size(), 10u);
    EXPECT_EQ(Overview().tiles[0], std::make_pair(two.get(), 0u));
    EXPECT_EQ(Overview().tiles[1], std::make_pair(two.get(), 1u));
    EXPECT_EQ(Overview().tiles[9], std::make_pair(many.get(), 7u));
    // The channel page rebuilds its series as the last step of the rebuild.
    EXPECT_EQ(Channel().log.back(), "RebuildSeries");
}

// A rebuild (after a device edit) leaves the overview showing the current device's new tiles.
TEST_F(ChartViewTest, RebuildShowsTheCurrentDevicesNewTilesOnTheOverview)
{
    const auto device = AddProjectDevice(1, 2, true);
    g_pCurDevice = device;
    view->SelectPage(0);
    Overview().log.clear();
    Post(WM_REBUILD_OVERVIEW);
    // The filter still names the current device, and the last overview call shows the filtered
    // tiles again.
    EXPECT_EQ(Overview().filter, device);
    EXPECT_EQ(Overview().log.back(), "ShowFilteredTiles");
}

TEST_F(ChartViewTest, ClearingPagesForgetsTheCurrentDeviceAndChannel)
{
    const auto device = AddProjectDevice(1, 2, true);
    g_pCurDevice = device;
    g_pCurChannel = {device, 1};
    view->SelectPage(0);
    // ClearPagesForScan drops the current device, the current channel and the channel page's shown
    // channel, and leaves the overview selected.
    view->ClearPagesForScan();
    EXPECT_EQ(g_pCurDevice, nullptr);
    EXPECT_FALSE(g_pCurChannel);
    EXPECT_FALSE(Channel().shownChannel);
    EXPECT_EQ(view->GetSelectedPage(), 0);

    g_pCurDevice = device;
    Channel().log.clear();
    // ClearPages also drops the device but selects the channel page. Its first call on that page
    // is RefreshPanels.
    view->ClearPages();
    EXPECT_EQ(g_pCurDevice, nullptr);
    EXPECT_EQ(view->GetSelectedPage(), 1);
    EXPECT_EQ(Channel().log.front(), "RefreshPanels");
}

TEST_F(ChartViewTest, CurveRangeIsOrdered)
{
    // The bounds are passed high first and come out ordered as (-20, 80).
    view->SetCurveRange(80, -20);
    EXPECT_EQ(Channel().axis, std::make_pair(-20.0, 80.0));
}

TEST_F(ChartViewTest, RefreshBeatPlotsTheCurrentChannelOfAnOnlineDevice)
{
    const auto device = AddProjectDevice(1, 2, true);
    CDeviceChannel& channel = device->m_channels[1];
    // m_samples is reset with an argument of 600 and the curve is hidden, so the checks below show
    // that the ticks fill the samples and turn the curve on.
    channel.m_samples.Reset(600);
    channel.m_bCurveVisible = false;
    g_pCurDevice = device;
    g_pCurChannel = {device, 1};
    GetSerialCommandPool().SetWatchEnabled(true);

    // One decimal divides the raw PV by 10: 200 plots 20.0 and 255 plots 25.5.
    device->m_decimals[1] = 1;
    channel.m_nPV = 200;
    Post(WM_SAMPLE_TICK);
    channel.m_nPV = 255;
    Post(WM_SAMPLE_TICK);

    EXPECT_EQ(Channel().samples, (std::vector<double>{20.0, 25.5}));
    EXPECT_EQ(channel.m_samples.count, 2u);
    EXPECT_TRUE(channel.m_bCurveVisible);
    EXPECT_TRUE(Channel().seriesVisible);
    // The device range is the plotted values widened by one on each side: 20.0-1 = 19.0 and 25.5+1
    // = 26.5.
    EXPECT_DOUBLE_EQ(device->m_dRangeLow, 19.0);
    EXPECT_DOUBLE_EQ(device->m_dRangeHigh, 26.5);
    EXPECT_EQ(Channel().shownChannel.get(), &channel);
}

// A report may make another device current after the user chose a channel: the curve
// still takes the PV of the channel's own device, while that device is online.
TEST_F(ChartViewTest, RefreshBeatPlotsThePvOfTheChannelsOwnDevice)
{
    const auto first = AddProjectDevice(1, 2, true);
    const auto second = AddProjectDevice(2, 2, true);
    first->m_channels[0].m_nPV = 111;
    second->m_channels[0].m_nPV = 222;
    g_pCurDevice = first;
    // The current device and the current channel's device differ on purpose. The plotted 222 shows
    // the value is read through the channel's device.
    g_pCurChannel = {second, 0};
    GetSerialCommandPool().SetWatchEnabled(true);
    view->OnSampleTick();
    EXPECT_EQ(Channel().samples, (std::vector<double>{222.0}));
    EXPECT_EQ(Channel().shownDevice, second);

    // With that device offline, the tick adds no sample.
    second->m_bOnline = false;
    view->OnSampleTick();
    EXPECT_EQ(Channel().samples.size(), 1u);
}

// The value axis follows the plotted device's range from the first sample on, and moves to
// another device's range when the channel changes; a range the user set stays, however the
// samples widen the device's range, until the curve plots another device.
TEST_F(ChartViewTest, ValueAxisFollowsThePlottedDevicesRange)
{
    const auto hot = AddProjectDevice(1, 1, true);
    const auto cold = AddProjectDevice(2, 1, true);
    hot->m_channels[0].m_nPV = 100;
    cold->m_channels[0].m_nPV = -40;
    g_pCurDevice = hot;
    g_pCurChannel = {hot, 0};
    GetSerialCommandPool().SetWatchEnabled(true);

    // The first sample's window still counts the zero of its never-used slot.
    view->OnSampleTick();
    EXPECT_EQ(Channel().axis, std::make_pair(-1.0, 101.0));
    hot->m_channels[0].m_nPV = 150;
    view->OnSampleTick();
    EXPECT_EQ(Channel().axis, std::make_pair(99.0, 151.0));

    // A user range pins the axis, so the 300 sample does not move it. The sample is still
    // recorded, as the later maximum of 301 shows.
    view->SetCurveRange(0, 200);
    hot->m_channels[0].m_nPV = 300;
    view->OnSampleTick();
    EXPECT_EQ(Channel().axis, std::make_pair(0.0, 200.0));

    g_pCurDevice = cold;
    g_pCurChannel = {cold, 0};
    // The cold device's first sample, -40, with the zero gives (-41, 1). Plotting another device
    // dropped the user range, so going back to the hot device gives 100..300, which is (99, 301).
    view->OnSampleTick();
    EXPECT_EQ(Channel().axis, std::make_pair(-41.0, 1.0));
    g_pCurDevice = hot;
    g_pCurChannel = {hot, 0};
    view->OnSampleTick();
    EXPECT_EQ(Channel().axis, std::make_pair(99.0, 301.0));
}

TEST_F(ChartViewTest, RefreshBeatPlotsNothingOfflineOrWithoutMonitoring)
{
    const auto device = AddProjectDevice(1, 2, false);
    g_pCurDevice = device;
    g_pCurChannel = {device, 0};
    GetSerialCommandPool().SetWatchEnabled(true);
    // Offline with watching on, then online with watching off: neither tick plots or stores a
    // sample.
    view->OnSampleTick();
    device->m_bOnline = true;
    GetSerialCommandPool().SetWatchEnabled(false);
    view->OnSampleTick();
    EXPECT_TRUE(Channel().samples.empty());
    EXPECT_EQ(device->m_channels[0].m_samples.count, 0u);
}

// Runs the beat on a worker thread as the clock does, the UI thread serving it meanwhile.
void DeliverFromWorker(SampleBeat beat, std::stop_token stop)
{
    // The loop serves the test thread's events while the worker delivers the beat. The worker
    // posts quit only after DeliverSampleBeat returns, so exec cannot end before the beat has been
    // delivered.
    QEventLoop loop;
    std::jthread worker([&] {
        DeliverSampleBeat(beat, stop);
        PostToReceiverThread(&loop, [&loop] { loop.quit(); });
    });
    loop.exec();
}

TEST_F(ChartViewTest, ClockBeatsRunOnTheViewsThreadWhileTheClockWaits)
{
    const auto device = AddProjectDevice(1, 1, true);
    g_pCurDevice = device;
    g_pCurChannel = {device, 0};
    GetSerialCommandPool().SetWatchEnabled(true);
    // The beats reach the view only while it is registered globally and set to watching.
    g_pChartView = view.get();
    view->SetWatching(true);
    EXPECT_TRUE(IsChartViewWatching());

    DeliverFromWorker(SampleBeat::Refresh, {});
    EXPECT_EQ(Channel().samples.size(), 1u);

    std::stop_source stopped;
    stopped.request_stop();
    // The stop token is already set before delivery, so the call returns without waiting for the
    // test thread.
    std::jthread clock([&] { DeliverSampleBeat(SampleBeat::Refresh, stopped.get_token()); });
    clock.join();  // returns without the UI thread's help
    // Processing events afterwards adds no sample: the stopped beat leaves nothing behind that
    // plots later.
    QCoreApplication::processEvents();
    EXPECT_EQ(Channel().samples.size(), 1u);

    view->SetWatching(false);
    EXPECT_FALSE(IsChartViewWatching());
    g_pChartView = nullptr;
}

// The window's thread busy for ten seconds of beats: the clock goes on and each second's
// history beat queues its own snapshot; the window refreshes once when it is free again.
TEST_F(ChartViewTest, ABusyWindowLosesNoHistoryBeat)
{
    AddProjectDevice(4, 1, true);
    CSQLTaskPool& pool = GetSQLTaskPool();
    // Logging is on but the worker never starts, so each snapshot stays queued and can be counted.
    pool.m_bLogging = true;  // queued, never run: the worker is not started
    g_pChartView = view.get();
    view->SetWatching(true);
    FakeTimeSource time;
    CSampleClock clock(time);
    std::atomic<int> historyBeats{0};
    std::atomic<int> alarmBeats{0};
    // The first callback given to Start always returns true. The second counts history and alarm
    // beats before passing each beat on as the real clock would.
    ASSERT_TRUE(clock.Start([] { return true; }, [&](SampleBeat beat, std::stop_token stop) {
        historyBeats += beat == SampleBeat::History ? 1 : 0;
        alarmBeats += beat == SampleBeat::Alarm ? 1 : 0;
        DeliverSampleBeat(beat, stop);
    }));
    // Ten one-second advances of the fake time, made on the window's thread, with no events
    // processed between them.
    for (int second = 0; second < 10; ++second) {
        time.Advance(std::chrono::milliseconds(1000));  // the window's thread serves no event meanwhile
    }
    clock.Stop();
    EXPECT_EQ(historyBeats, 10);
    // Each history or alarm beat must have queued exactly one task, even though the window's
    // thread was busy.
    EXPECT_EQ(pool.QueuedTaskCount(), static_cast<size_t>(historyBeats + alarmBeats));
    // Logging is turned off before the pool stops. Processing events afterwards lets the posted
    // refreshes run before the view stops watching.
    pool.m_bLogging = false;
    pool.Stop();
    QCoreApplication::processEvents();
    view->SetWatching(false);
    g_pChartView = nullptr;
}

// The clock's history and alarm beats queue one snapshot each for the logging worker.
TEST_F(ChartViewTest, HistoryAndAlarmBeatsQueueLoggingTasks)
{
    TempDir dir;
    SetModuleDirOverride(dir.Path());
    ResetDatabasePathForTests();
    // A real history database in a temp folder, so the logged records can be counted.
    ASSERT_TRUE(OpenHistoryDb());
    const auto device = AddProjectDevice(4, 2, true);
    // Only channel 0 has a status bit set, and exactly one alarm record is expected below.
    device->m_channels[0].m_wStatusHigh = 0x01;
    device->m_channels[0].m_bOnline = true;
    device->m_channels[1].m_bOnline = true;
    device->NoteValuesRead(device->m_nChannelCount);  // by the cycle of this second
    CSQLTaskPool& pool = GetSQLTaskPool();
    pool.m_bLogging = true;
    // The worker starts, so queued snapshots are written for real.
    pool.Start();

    g_pChartView = view.get();
    DeliverFromWorker(SampleBeat::History, {});
    DeliverFromWorker(SampleBeat::Alarm, {});
    g_pChartView = nullptr;
    auto reached = std::make_shared<std::promise<void>>();
    // The marker task is queued after the two snapshots. Waiting on its promise holds the test
    // until the worker reaches it, and only then are the records counted.
    struct Marker final : CHistoryTask {
        std::shared_ptr<std::promise<void>> reached;
        void Run() override { reached->set_value(); }
    };
    auto marker = std::make_unique<Marker>();
    marker->reached = reached;
    pool.Enqueue(std::move(marker));
    reached->get_future().get();

    int64_t history = 0;
    int64_t alarms = 0;
    EXPECT_TRUE(CountHistoryRecords(history));
    EXPECT_TRUE(CountAlarmRecords(alarms));
    EXPECT_GT(history, 0);
    EXPECT_EQ(alarms, 1);

    // The pool stops before the database closes, and the folder and path overrides are cleared for
    // later tests.
    pool.Stop();
    pool.m_bLogging = false;
    CloseHistoryDb();
    SetModuleDirOverride({});
    ResetDatabasePathForTests();
}

}  // namespace
