/*
 * Runs the alarm history query behind a dialog. RunAlarmQuery checks that the history database is
 * open and loads the logged devices. It then turns the device and channel choice into an
 * AlarmCondition and the checked boxes into a type list, and counts and lists the matching
 * records. A refusal comes back as a string id in refusalId, along with the combo box to focus
 * when the selection is at fault. The remaining functions build the texts shown after a query: the
 * summary message and the seven columns of each record row.
 */
#include "dialogs/AlarmQuery.h"

#include "dialogs/HistoryQuery.h"
#include "framework/StringTable.h"
#include "history/HistoryDb.h"
#include "history/HistoryQueries.h"
#include "platform/Win32Number.h"

#include <cstdio>

namespace {

constexpr unsigned kNoAlarmsId = 35013;
constexpr unsigned kNoDeviceSelectedId = 35005;
constexpr unsigned kFirstAlarmTypeNameId = 250;
constexpr uint32_t kAlarmTypeNameCount = 8;
constexpr uint32_t kLoggedStation = 1;

std::string Unsigned(uint32_t value)
{
    return std::to_string(value);
}

}  // namespace

unsigned BuildAlarmCondition(const AlarmQueryRequest& request, AlarmCondition& condition,
                             AlarmQueryOutcome::Focus& focus)
{
    // Index 0 in the device combo queries the whole station, using the fixed number
    // kLoggedStation.
    if (request.deviceIndex == 0) {
        condition = {AlarmCondition::Kind::Station, kLoggedStation, 0, 0};
        return 0;
    }
    if (request.deviceText.empty()) {
        focus = AlarmQueryOutcome::Focus::DeviceCombo;
        return kInvalidDeviceTextId;
    }
    // The device id is read from the combo text in base 10.
    const uint32_t deviceId = StrToULong32(request.deviceText.c_str(), nullptr, 10);
    if (request.channelIndex == 0) {
        condition = {AlarmCondition::Kind::Device, 0, deviceId, 0};
        return 0;
    }
    if (request.channelText.empty()) {
        focus = AlarmQueryOutcome::Focus::ChannelCombo;
        return kInvalidChannelTextId;
    }
    condition = {AlarmCondition::Kind::DeviceChannel, 0, deviceId,
                 StrToULong32(request.channelText.c_str(), nullptr, 10)};
    return 0;
}

std::vector<uint32_t> CheckedAlarmTypes(const AlarmQueryRequest& request)
{
    std::vector<uint32_t> types;
    if (request.allTypes) {
        return types;
    }
    for (int i = 0; i < kAlarmTypeBoxCount; ++i) {
        // Box i stands for alarm type i + 1, so boxes 0 and 2 checked give {1, 3}.
        if (request.typeChecked[i]) {
            types.push_back(static_cast<uint32_t>(i + 1));
        }
    }
    return types;
}

AlarmQueryOutcome RunAlarmQuery(AlarmQueryRequest request)
{
    AlarmQueryOutcome outcome;
    if (!g_bHistoryDbOpen) {
        outcome.refusalId = kHistoryDbClosedId;
        return outcome;
    }
    outcome.devices = LoadLoggedDevices(&ListAlarmDevices);
    // When devices loaded but the request had none yet, the query falls back to device index 0,
    // the station-wide condition.
    if (outcome.devices.result == LoggedDevices::Result::Loaded && !request.haveDeviceIds) {
        request.haveDeviceIds = true;
        request.deviceIndex = 0;
    }
    if (!request.haveDeviceIds) {
        outcome.refusalId = kNoAlarmsId;
        return outcome;
    }
    if (request.deviceIndex < 0) {
        outcome.refusalId = kNoDeviceSelectedId;
        outcome.focus = AlarmQueryOutcome::Focus::DeviceCombo;
        return outcome;
    }
    AlarmCondition condition;
    outcome.refusalId = BuildAlarmCondition(request, condition, outcome.focus);
    if (outcome.refusalId != 0) {
        return outcome;
    }
    const QueriedTimeRange range = RequestedTimeRange(request.range, request.start, request.end);
    const std::vector<uint32_t> types = CheckedAlarmTypes(request);
    // The listing runs only after the count succeeds, and it is capped at kAlarmListMaxRows
    // records.
    outcome.succeeded = CountAlarmRecords(condition, range.start, range.end, types, outcome.total) &&
                        QueryAlarmRecords(outcome.records, condition, range.start, range.end, types, kAlarmListMaxRows);
    return outcome;
}

std::string AlarmQueryDoneText(size_t listed, uint64_t total)
{
    char text[256];
    std::snprintf(text, sizeof text, LoadString(35015).c_str(), static_cast<unsigned>(total));
    std::string done = text;
    // When the cap cut the list, for example 1000 listed of 1500 in total, a note with the listed
    // count is appended.
    if (listed < total) {
        std::snprintf(text, sizeof text, "\n\n列表只列出前 %zu 条。", listed);
        done += text;
    }
    return done;
}

std::string AlarmTypeName(uint32_t type)
{
    // Types below 8 take their name from string id 250 + type, so type 3 loads 253; other types
    // show as a number.
    return type < kAlarmTypeNameCount ? LoadString(kFirstAlarmTypeNameId + type) : Unsigned(type);
}

std::array<std::string, 7> AlarmRowTexts(size_t index, const AlarmRecord& record)
{
    char value[64];
    std::snprintf(value, sizeof value, "%.2f", record.value);
    return {std::to_string(index + 1), FormatLocalTime(record.stime), Unsigned(record.station), Unsigned(record.deviceId),
            Unsigned(record.channelId), AlarmTypeName(record.type), value};
}
