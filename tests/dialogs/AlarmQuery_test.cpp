/*
 * Runs RunAlarmQuery against a history database seeded with four alarms. It checks each refusal
 * and the control it asks to focus, and how device, channel, type boxes and a time range narrow
 * the result. It also checks how AlarmRowTexts formats a record for the list. Each seeded alarm
 * has its own type, so a case is checked by the list of types it returns.
 */
#include "dialogs/AlarmQuery.h"

#include "HistoryDialogTestSupport.h"

#include <QDateTime>

namespace {

// Builds a request the way the dialog's combos would, with the channel text "全部" for channel 0 and
// the number itself otherwise.
AlarmQueryRequest DeviceRequest(int deviceIndex, const std::string& device, int channel)
{
    AlarmQueryRequest request;
    request.haveDeviceIds = true;
    request.deviceIndex = deviceIndex;
    request.deviceText = device;
    request.channelIndex = channel;
    request.channelText = channel == 0 ? "全部" : std::to_string(channel);
    return request;
}

// Reduces records to their types, which shows both which alarms came back and in what order.
std::vector<uint32_t> Types(const std::vector<AlarmRecord>& records)
{
    std::vector<uint32_t> types;
    for (const AlarmRecord& record : records) {
        types.push_back(record.type);
    }
    return types;
}

class AlarmQueryTest : public HistoryDialogTest {
protected:
    void SetUp() override
    {
        HistoryDialogTest::SetUp();
        // As the conditions below bear out, the arguments are time, device, channel, type and
        // value.
        AddAlarm(kT0, 1, 1, 1, 85.2);
        AddAlarm(kT0, 1, 2, 2, -3.5);
        AddAlarm(kT0 + 60, 2, 1, 3, 40.0);
        AddAlarm(kT0 + 120, 1, 1, 7, 86.0);
    }
};

}  // namespace

TEST_F(AlarmQueryTest, RefusalsNameTheirTextAndTheControlToFocus)
{
    using Focus = AlarmQueryOutcome::Focus;
    struct Case {
        const char* name;
        AlarmQueryRequest request;
        unsigned refusal;
        Focus focus;
    };
    AlarmQueryRequest noIds = DeviceRequest(0, "全部", 0);
    noIds.haveDeviceIds = false;
    AlarmQueryRequest noChannelText = DeviceRequest(1, "1", 2);
    noChannelText.channelText.clear();
    // Each refusal comes with no records. Device index −1 and an empty device text send the focus
    // to the device combo, and an empty channel text sends it to the channel combo.
    const Case cases[] = {
        {"no device selected", DeviceRequest(-1, "", 0), 35005, Focus::DeviceCombo},
        {"empty device text", DeviceRequest(1, "", 0), 35025, Focus::DeviceCombo},
        {"empty channel text", noChannelText, 35024, Focus::ChannelCombo},
    };
    for (const Case& c : cases) {
        const AlarmQueryOutcome outcome = RunAlarmQuery(c.request);
        EXPECT_EQ(outcome.refusalId, c.refusal) << c.name;
        EXPECT_EQ(outcome.focus, c.focus) << c.name;
        EXPECT_TRUE(outcome.records.empty()) << c.name;
    }
    // A list that was empty is read again: the alarms logged since are found, over "全部".
    const AlarmQueryOutcome again = RunAlarmQuery(noIds);
    // Without device ids the query still runs over "全部", returns all four alarms and lists the
    // distinct devices 1 and 2.
    EXPECT_EQ(again.refusalId, 0u);
    EXPECT_EQ(again.records.size(), 4u);
    EXPECT_EQ(again.devices.ids, (std::vector<int>{1, 2}));
    // With the database closed, the same request is refused with 35001.
    CloseHistoryDb();
    EXPECT_EQ(RunAlarmQuery(DeviceRequest(0, "全部", 0)).refusalId, 35001u);
}

TEST_F(AlarmQueryTest, ConditionFollowsDeviceAndChannel)
{
    struct Case {
        AlarmQueryRequest request;
        std::vector<uint32_t> types;
    };
    const Case cases[] = {
        {DeviceRequest(0, "全部", 2), {1, 2, 3, 7}},  // "全部": every device whatever the channel
        {DeviceRequest(1, "1", 0), {1, 2, 7}},
        {DeviceRequest(1, "1", 1), {1, 7}},
        {DeviceRequest(2, "2", 0), {3}},
    };
    for (const Case& c : cases) {
        const AlarmQueryOutcome outcome = RunAlarmQuery(c.request);
        EXPECT_TRUE(outcome.succeeded);
        EXPECT_EQ(outcome.refusalId, 0u);
        EXPECT_EQ(Types(outcome.records), c.types) << c.request.deviceText << "/" << c.request.channelIndex;
    }
}

TEST_F(AlarmQueryTest, TypeBoxesSelectTypesAndNoBoxMeansEveryType)
{
    AlarmQueryRequest request = DeviceRequest(0, "全部", 0);
    EXPECT_EQ(Types(RunAlarmQuery(request).records), (std::vector<uint32_t>{1, 2, 3, 7}));

    // typeChecked is indexed from 0, so box 0 stands for type 1 and box 2 for type 3.
    request.typeChecked[0] = true;  // type 1
    request.typeChecked[2] = true;  // type 3
    EXPECT_EQ(CheckedAlarmTypes(request), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(Types(RunAlarmQuery(request).records), (std::vector<uint32_t>{1, 3}));

    // allTypes wins over the checked boxes, so no type condition is applied and all four records
    // come back.
    request.allTypes = true;
    EXPECT_TRUE(CheckedAlarmTypes(request).empty());
    EXPECT_EQ(RunAlarmQuery(request).records.size(), 4u);
}

TEST_F(AlarmQueryTest, RangeIsOrderedAndNoMatchSucceedsEmpty)
{
    AlarmQueryRequest request = DeviceRequest(0, "全部", 0);
    request.range = true;
    // A start after the end is put in order. Both ends are included, so the alarms at +60 and +120
    // are found.
    request.start = kT0 + 120;
    request.end = kT0 + 60;
    EXPECT_EQ(Types(RunAlarmQuery(request).records), (std::vector<uint32_t>{3, 7}));

    request.start = kT0 + 3600;
    request.end = kT0 + 7200;
    const AlarmQueryOutcome outcome = RunAlarmQuery(request);
    // A range with no alarms still counts as success and simply returns no records.
    EXPECT_TRUE(outcome.succeeded);
    EXPECT_TRUE(outcome.records.empty());
}

TEST(AlarmRowTexts, FormatEveryColumn)
{
    const AlarmRecord record{kT0 + 5, 1, 12, 3, 5, 1234.5};
    const auto texts = AlarmRowTexts(0, record);
    const std::string time =
        QDateTime::fromSecsSinceEpoch(kT0 + 5).toString("yyyy-MM-dd HH:mm:ss").toStdString();
    // The row number is index + 1, and the time is local. The fields after it are device, channel
    // and the next field as they stand, then the type's name and the value with two decimals.
    EXPECT_EQ(texts, (std::array<std::string, 7>{"1", time, "1", "12", "3", "输入超量程报警", "1234.50"}));

    // Index 41 is shown as row 42.
    EXPECT_EQ(AlarmRowTexts(41, {kT0, 1, 1, 1, 0, -0.5})[0], "42");
    EXPECT_EQ(AlarmTypeName(0), "无");
    EXPECT_EQ(AlarmTypeName(7), "AL2状态");
    // A type with no name is shown as its number.
    EXPECT_EQ(AlarmTypeName(9), "9");
}
