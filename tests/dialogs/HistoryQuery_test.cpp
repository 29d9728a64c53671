/*
 * Runs RunHistoryQuery directly, without a dialog, against a five-row log written in SetUp, and
 * checks what it refuses, which series it builds for each choice of device and channel, and how
 * the start and end of a range apply. It also checks the rows built for export and the sheet-size
 * limit on them, and how the list of logged devices reports an empty table, a failed read or a
 * closed database.
 */
#include "dialogs/HistoryQuery.h"

#include "HistoryDialogTestSupport.h"
#include "history/HistoryQueries.h"
#include "platform/OleDate.h"

#include <QDateTime>

#include <cstdlib>

namespace {

// Formats in the local time zone so the expected export text matches whatever zone the test runs
// in.
std::string LocalText(int64_t seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds).toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

// Device index 1 stands for a chosen device; index 0 is used below for 全部. Channel 0 asks for
// every channel and carries the text 全部; any other channel carries its number as text.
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

// The log holds device 1 channel 1 at kT0 and kT0 + 60, device 2 channel 3 at the same two times,
// and device 1 channel 2 at kT0 + 120.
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

// Every refusal leaves no series and no success; the cases differ in the refusal id and in whether
// the device choice gets focus and the shown series are replaced.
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
    // With the database closed, a request that otherwise succeeds is refused too.
    CloseHistoryDb();
    EXPECT_EQ(RunHistoryQuery(DeviceRequest("1", 0)).refusalId, 35001u);
}

// Series come one per logged channel, ordered by device and then channel; a channel that was never
// logged still yields one record with no values.
TEST_F(HistoryQueryTest, QueriesOneRecordPerLoggedChannelOfTheChoice)
{
    struct Case {
        const char* name;
        HistoryQueryRequest request;
        std::vector<HistoryChannel> channels;
        std::vector<std::vector<double>> values;
    };
    HistoryQueryRequest all = DeviceRequest("1", 1);
    all.deviceIndex = 0;  // "全部" whatever the channel shows
    const Case cases[] = {
        {"全部", all, {{1, 1}, {1, 2}, {2, 3}}, {{20.5, 21.5}, {40.0}, {30.0, 31.0}}},
        {"device 1, every channel", DeviceRequest("1", 0), {{1, 1}, {1, 2}}, {{20.5, 21.5}, {40.0}}},
        {"device 1 channel 1", DeviceRequest("1", 1), {{1, 1}}, {{20.5, 21.5}}},
        {"a channel never logged", DeviceRequest("1", 5), {{1, 5}}, {{}}},
    };
    for (const Case& c : cases) {
        const HistoryQueryOutcome outcome = RunHistoryQuery(c.request);
        ASSERT_TRUE(outcome.succeeded) << c.name;
        EXPECT_EQ(ChannelsOfSeries(outcome.series), c.channels) << c.name;
        // Bounded by both sizes so that a wrong series count shows up in the channel check instead
        // of an out-of-range read.
        for (size_t i = 0; i < outcome.series.size() && i < c.values.size(); ++i) {
            EXPECT_EQ(outcome.series[i]->values, c.values[i]) << c.name << " " << i;
            EXPECT_EQ(outcome.series[i]->station, 1u);
        }
    }
    // The second row of device 1 channel 1 sits at kT0 + 60, converted to an OLE date, and two
    // rows were read.
    const HistoryQueryOutcome one = RunHistoryQuery(DeviceRequest("1", 1));
    EXPECT_EQ(one.series[0]->times[1], OleDateFromUnixTime(kT0 + 60));
    EXPECT_EQ(one.series[0]->rows, 2u);
}

// The swapped bounds become kT0 + 60 .. kT0 + 120, and both ends are kept: 21.5 at kT0 + 60 and
// 40.0 at kT0 + 120.
TEST_F(HistoryQueryTest, RangeIsOrderedAndAnEmptyRangeSucceedsWithoutPoints)
{
    HistoryQueryRequest request = DeviceRequest("1", 0);
    request.range = true;
    request.start = kT0 + 120;  // later than the end
    request.end = kT0 + 60;
    HistoryQueryOutcome outcome = RunHistoryQuery(request);
    ASSERT_TRUE(outcome.succeeded);
    EXPECT_EQ(outcome.range.start, kT0 + 60);
    ASSERT_EQ(outcome.series.size(), 2u);
    EXPECT_EQ(outcome.series[0]->values, (std::vector<double>{21.5}));
    EXPECT_EQ(outcome.series[1]->values, (std::vector<double>{40.0}));

    request.start = kT0 + 3600;
    request.end = kT0 + 7200;
    outcome = RunHistoryQuery(request);
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_EQ(CountHistoryRows(outcome.series), 0u);

    // With range off, start and end are ignored, so all three rows of device 1 count.
    request.range = false;  // the pickers count only with 指定范围
    EXPECT_EQ(CountHistoryRows(RunHistoryQuery(request).series), 3u);
}

// The cancel flag is already set when the query starts.
TEST_F(HistoryQueryTest, CancelledQueryReplacesNothing)
{
    HistoryQueryRequest request = DeviceRequest("1", 0);
    request.cancel = std::make_shared<std::atomic<bool>>(true);
    const HistoryQueryOutcome outcome = RunHistoryQuery(request);
    EXPECT_TRUE(outcome.cancelled);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_FALSE(outcome.replacesSeries);
}

// A single series gives rows of time and value with two decimals; several series add a third
// column naming the device and channel. The same rows vector is reused below, so each call must
// replace its contents, which the empty call shows.
TEST_F(HistoryQueryTest, ExportRowsAreTheLoggedRowsNamedWhenThereAreSeveralSeries)
{
    std::vector<XlsTableRow> rows;
    HistoryQueryOutcome outcome = RunHistoryQuery(DeviceRequest("2", 3));
    ASSERT_TRUE(BuildHistoryExportRows(outcome.series, outcome.range, rows));
    EXPECT_EQ(rows, (std::vector<XlsTableRow>{{LocalText(kT0), "30.00"}, {LocalText(kT0 + 60), "31.00"}}));

    outcome = RunHistoryQuery(DeviceRequest("1", 0));
    ASSERT_TRUE(BuildHistoryExportRows(outcome.series, outcome.range, rows));
    EXPECT_EQ(rows, (std::vector<XlsTableRow>{{LocalText(kT0), "20.50", "D1-CH1"},
                                              {LocalText(kT0 + 60), "21.50", "D1-CH1"},
                                              {LocalText(kT0 + 120), "40.00", "D1-CH2"}}));
    ASSERT_TRUE(BuildHistoryExportRows({}, {}, rows));
    EXPECT_TRUE(rows.empty());
}

// Rows past what a sheet holds are not read; the drawing counts them all.
TEST_F(HistoryQueryTest, ExportRowsStopWhereTheSheetEnds)
{
    // 70,000 rows one second apart, so the series draws a thinned set of points while the row
    // count stays complete.
    std::vector<HistorySample> samples;
    for (int64_t i = 0; i < 70'000; ++i) {
        samples.push_back(Sample(kT0 + 1000 + i, 3, 1, static_cast<double>(i % 1000) / 10));
    }
    ASSERT_TRUE(LogRows(samples));
    const HistoryQueryOutcome outcome = RunHistoryQuery(DeviceRequest("3", 1));
    EXPECT_EQ(CountHistoryRows(outcome.series), 70'000u);
    EXPECT_LE(outcome.series[0]->Count(), 2u * HistoryDrawing::kDefaultColumns);
    std::vector<XlsTableRow> rows;
    ASSERT_TRUE(BuildHistoryExportRows(outcome.series, outcome.range, rows));
    // Export stops at 65536 rows; the last one is i = 65535, whose value 535 / 10 prints as
    // "53.50".
    ASSERT_EQ(rows.size(), 65536u);
    EXPECT_EQ(rows.back(), (XlsTableRow{LocalText(kT0 + 1000 + 65535), "53.50"}));
    EXPECT_EQ(ExportSuccessText(65536, 70'000), "导出成功！\n\n工作表行数有限：已导出 65536 行，共 70000 行。");
    EXPECT_EQ(ExportSuccessText(3, 3), "导出成功！");
}

// Device 3 is not logged in SetUp, so only 1 and 2 are listed.
TEST_F(HistoryQueryTest, LoggedDevicesListTheIdsOrSayWhyNot)
{
    LoggedDevices devices = LoadLoggedDevices(&ListHistoryDevices);
    EXPECT_EQ(devices.result, LoggedDevices::Result::Loaded);
    EXPECT_EQ(devices.ids, (std::vector<int>{1, 2}));

    devices = LoadLoggedDevices(&ListAlarmDevices);
    EXPECT_EQ(devices.result, LoggedDevices::Result::Empty);

    // Another program drops the table under the open connection.
    ASSERT_EQ(std::system(("sqlite3 '" + m_dir.File("db/db_qm6.db3") + "' 'DROP TABLE alarm;'").c_str()), 0);
    // A table dropped under the open connection reads as Failed, and a closed database as
    // DatabaseClosed, each distinct from Empty.
    EXPECT_EQ(LoadLoggedDevices(&ListAlarmDevices).result, LoggedDevices::Result::Failed);

    CloseHistoryDb();
    EXPECT_EQ(LoadLoggedDevices(&ListHistoryDevices).result, LoggedDevices::Result::DatabaseClosed);
}
