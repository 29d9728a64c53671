#include "dialogs/HistoryQuery.h"

#include "HistoryDialogTestSupport.h"
#include "history/HistoryQueries.h"
#include "platform/OleDate.h"

#include <QDateTime>

#include <cstdlib>

namespace {

std::string LocalText(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

HistoryQueryRequest DeviceRequest(const std::string& device, int channel)
{
    HistoryQueryRequest request;
    request.haveDeviceIds = true;
    request.deviceIndex = 1;
    request.deviceText = device;
    request.channelIndex = channel;
    request.channelText = channel == 0 ? "全部" : std::to_string(channel);
    return request;
}

class HistoryQueryTest : public HistoryDialogTest {
protected:
    void SetUp() override
    {
        HistoryDialogTest::SetUp();
        AddHistory(kT0, 1, 1, 20.5);
        AddHistory(kT0, 2, 3, 30.0);
        AddHistory(kT0 + 60, 1, 1, 21.5);
        AddHistory(kT0 + 60, 2, 3, 31.0);
        AddHistory(kT0 + 120, 1, 2, 40.0);
    }
};

}  // namespace

TEST(HistoryTickLabelFormat, FollowsTheSpanOfThePickers)
{
    struct Case {
        bool range;
        int64_t span;
        const char* format;
    };
    const Case cases[] = {
        {false, 3600, "%Y-%m-%d"},         {true, 59 * 60, "%H:%M:%S"},
        {true, 3600, "%H:%M"},             {true, 24 * 3600, "%H:%M"},
        {true, 25 * 3600, "%H:%M:%S"},     {true, 47 * 3600 + 59 * 60, "%H:%M:%S"},
        {true, 48 * 3600, "%Y-%m-%d"},     {true, -3 * 3600, "%H:%M"},  // start after end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HistoryTickLabelFormat(c.range, kT0, kT0 + c.span), c.format) << c.span;
    }
}

TEST(HistorySeriesColor, TakesTheEntryOfDeviceAndChannel)
{
    struct Case {
        uint32_t device, channel;
        COLORREF color;
    };
    const Case cases[] = {{0, 0, 0xFF0000}, {1, 1, 0x00FF00}, {16, 1, 0x00FF00}, {20, 8, 0x150088}};
    for (const Case& c : cases) {
        EXPECT_EQ(HistorySeriesColor(c.device, c.channel), c.color) << c.device << "/" << c.channel;
    }
}

TEST(FormatHistoryExportTime, WritesLocalTimeAndEpochBefore1900)
{
    EXPECT_EQ(FormatHistoryExportTime(OleDateFromUnixTime(kT0 + 3723)), LocalText(kT0 + 3723));
    EXPECT_EQ(FormatHistoryExportTime(OleDateFromCalendar({1899, 12, 31, 10, 0, 0})), LocalText(0));
}

TEST_F(HistoryQueryTest, RefusalsNameTheirTextAndWhatTheyDrop)
{
    struct Case {
        const char* name;
        HistoryQueryRequest request;
        unsigned refusal;
        bool focusDevice;
        bool replacesSeries;
    };
    HistoryQueryRequest noIds = DeviceRequest("1", 0);
    noIds.haveDeviceIds = false;
    HistoryQueryRequest noneSelected = DeviceRequest("", 0);
    noneSelected.deviceIndex = -1;
    HistoryQueryRequest noChannelText = DeviceRequest("1", 2);
    noChannelText.channelText.clear();
    const Case cases[] = {
        {"no device ids", noIds, 35003, false, false},
        {"no device selected", noneSelected, 35022, true, false},
        {"empty device text", DeviceRequest("", 0), 35025, true, true},
        {"empty channel text", noChannelText, 35024, true, true},
    };
    for (const Case& c : cases) {
        const HistoryQueryOutcome outcome = RunHistoryQuery(c.request);
        EXPECT_EQ(outcome.refusalId, c.refusal) << c.name;
        EXPECT_EQ(outcome.focusDevice, c.focusDevice) << c.name;
        EXPECT_EQ(outcome.replacesSeries, c.replacesSeries) << c.name;
        EXPECT_TRUE(outcome.series.empty()) << c.name;
        EXPECT_FALSE(outcome.succeeded) << c.name;
    }
    CloseHistoryDb();
    EXPECT_EQ(RunHistoryQuery(DeviceRequest("1", 0)).refusalId, 35001u);
}

TEST_F(HistoryQueryTest, QueriesOneRecordOfTheChosenDeviceAndChannel)
{
    HistoryQueryRequest all = DeviceRequest("1", 1);
    all.deviceIndex = 0;  // "全部" whatever the channel shows
    HistoryQueryOutcome outcome = RunHistoryQuery(all);
    ASSERT_TRUE(outcome.succeeded);
    ASSERT_EQ(outcome.series.size(), 1u);
    EXPECT_EQ(HistorySeriesName(*outcome.series[0]), "S1-D0-CH0");
    EXPECT_EQ(outcome.series[0]->values, (std::vector<double>{20.5, 30.0, 21.5, 31.0, 40.0}));

    outcome = RunHistoryQuery(DeviceRequest("1", 1));
    ASSERT_TRUE(outcome.succeeded);
    EXPECT_EQ(HistorySeriesName(*outcome.series[0]), "S1-D1-CH1");
    EXPECT_EQ(outcome.series[0]->values, (std::vector<double>{20.5, 21.5}));
    EXPECT_EQ(outcome.series[0]->times[1], OleDateFromUnixTime(kT0 + 60));

    outcome = RunHistoryQuery(DeviceRequest("1", 0));
    EXPECT_EQ(outcome.series[0]->values, (std::vector<double>{20.5, 21.5, 40.0}));
}

TEST_F(HistoryQueryTest, RangeIsOrderedAndAnEmptyRangeSucceedsWithoutPoints)
{
    HistoryQueryRequest request = DeviceRequest("1", 0);
    request.range = true;
    request.start = kT0 + 120;  // later than the end
    request.end = kT0 + 60;
    HistoryQueryOutcome outcome = RunHistoryQuery(request);
    ASSERT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.series[0]->values, (std::vector<double>{21.5, 40.0}));

    request.start = kT0 + 3600;
    request.end = kT0 + 7200;
    outcome = RunHistoryQuery(request);
    EXPECT_TRUE(outcome.succeeded);
    ASSERT_EQ(outcome.series.size(), 1u);
    EXPECT_EQ(outcome.series[0]->Count(), 0u);

    request.range = false;  // the pickers count only with 指定范围
    EXPECT_EQ(RunHistoryQuery(request).series[0]->Count(), 3u);
}

TEST_F(HistoryQueryTest, ExportRowsHoldEveryPointAsText)
{
    const HistoryQueryOutcome outcome = RunHistoryQuery(DeviceRequest("2", 3));
    const std::vector<XlsTableRow> rows = BuildHistoryExportRows(outcome.series);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (XlsTableRow{LocalText(kT0), "30.00"}));
    EXPECT_EQ(rows[1], (XlsTableRow{LocalText(kT0 + 60), "31.00"}));
    EXPECT_TRUE(BuildHistoryExportRows({}).empty());
}

// Ten million points give the sheet's 65,536 rows, formatted from the first points on.
TEST(HistoryExportRows, StopWhereTheSheetEnds)
{
    HistorySeriesList list;
    for (int k = 0; k < 2; ++k) {
        auto series = std::make_unique<HistorySeries>();
        ASSERT_TRUE(ResizeSeries(*series, 5'000'000));
        series->values[65535] = 12.345;
        list.push_back(std::move(series));
    }
    EXPECT_EQ(CountHistoryPoints(list), 10'000'000u);
    const std::vector<XlsTableRow> rows = BuildHistoryExportRows(list);
    ASSERT_EQ(rows.size(), 65536u);
    EXPECT_EQ(rows.back()[1], "12.35");
    EXPECT_EQ(ExportSuccessText(65536, 10'000'000), "导出成功！\n\n工作表行数有限：已导出 65536 行，共 10000000 行。");
    EXPECT_EQ(ExportSuccessText(3, 3), "导出成功！");
}

TEST_F(HistoryQueryTest, LoggedDevicesListTheIdsOrSayWhyNot)
{
    LoggedDevices devices = LoadLoggedDevices(&ListHistoryDevices);
    EXPECT_EQ(devices.result, LoggedDevices::Result::Loaded);
    EXPECT_EQ(devices.ids, (std::vector<int>{1, 2}));

    devices = LoadLoggedDevices(&ListAlarmDevices);
    EXPECT_EQ(devices.result, LoggedDevices::Result::Empty);

    // Another program drops the table under the open connection.
    ASSERT_EQ(std::system(("sqlite3 '" + m_dir.File("db/db_qm6.db3") + "' 'DROP TABLE alarm;'").c_str()), 0);
    EXPECT_EQ(LoadLoggedDevices(&ListAlarmDevices).result, LoggedDevices::Result::Failed);

    CloseHistoryDb();
    EXPECT_EQ(LoadLoggedDevices(&ListHistoryDevices).result, LoggedDevices::Result::DatabaseClosed);
}
