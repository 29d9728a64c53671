#pragma once
#include "dialogs/HistoryQuery.h"
#include "dialogs/XlsExport.h"
#include "history/AlarmQueries.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The decisions of the alarm-log dialog, apart from its widgets.

constexpr int kAlarmTypeBoxCount = 7;  // the boxes of alarm types 1 to 7

// What the query reads from the controls when 查询 is clicked.
struct AlarmQueryRequest {
    bool haveDeviceIds = false;
    int deviceIndex = -1;  // -1 none, 0 "全部"
    std::string deviceText;
    int channelIndex = 0;  // 0 "全部"
    std::string channelText;
    bool range = false;
    int64_t start = 0;
    int64_t end = 0;
    bool allTypes = false;                              // 全部报警 checked
    std::array<bool, kAlarmTypeBoxCount> typeChecked{};  // types 1 to 7
};

struct AlarmQueryOutcome {
    enum class Focus { None, DeviceCombo, ChannelCombo };
    unsigned refusalId = 0;  // string id of the refusal box; 0 when the query ran
    Focus focus = Focus::None;
    bool succeeded = false;
    std::vector<AlarmRecord> records;  // on a failure, those read before it
    uint64_t total = 0;                // the matching rows, of which `records` holds the first
    LoggedDevices devices;             // the devices with alarms, read again for the query
};

// The most alarms a query lists: what the export's sheet takes.
constexpr size_t kAlarmListMaxRows = kXlsListMaxItems;

// The rows to read: every row of station 1 for "全部", else the device or one of its channels.
// Refusal: the string id, 0 when the texts give a condition.
unsigned BuildAlarmCondition(const AlarmQueryRequest& request, AlarmCondition& condition,
                             AlarmQueryOutcome::Focus& focus);
// The types to list: none (all types) with 全部报警 or no box checked.
std::vector<uint32_t> CheckedAlarmTypes(const AlarmQueryRequest& request);

// Reads the devices with alarms again, so that alarms logged since the list was filled are
// found (with none listed before, the query runs over "全部", as the list shows once filled),
// then lists at most kAlarmListMaxRows alarms and counts them all.
AlarmQueryOutcome RunAlarmQuery(AlarmQueryRequest request);
// The box after a query: "查询完毕，当前共有 m 条报警记录！", and when the list holds fewer, how many.
std::string AlarmQueryDoneText(size_t listed, uint64_t total);

// The name of an alarm type (strings 250 to 257); the type's number for any other type.
std::string AlarmTypeName(uint32_t type);
// The texts of list row `index` (from 0): number, time, station, device, channel, type, PV.
std::array<std::string, 7> AlarmRowTexts(size_t index, const AlarmRecord& record);
