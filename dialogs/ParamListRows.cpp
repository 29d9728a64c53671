/*
 * Rows, text colours and edit decisions for a channel's parameter list. Row texts come from a
 * ParamItem. An edited value text is parsed within ParamEditLimits, and DecideParamEdit then
 * chooses by the item's permission between writing and confirming. A write that fails is rolled
 * back with UndoFailedParamWrite.
 */
#include "dialogs/ParamListRows.h"

#include "model/DeviceChannel.h"
#include "model/ParamItem.h"
#include "model/TextHelpers.h"

#include <cstdlib>
#include <limits>

// The order matches the texts ParamRowTexts returns; only the name and note columns are
// left-aligned.
const std::array<ParamListColumn, kParamListColumnCount> g_ParamListColumns = {{
    {10119, 40, true},
    {10120, 80, true},
    {10121, 140, false},
    {10122, 80, true},
    {10126, 80, true},
    {10127, 80, true},
    {10128, 80, true},
    {10129, 80, true},
    {10123, 600, false},
}};

std::string ParamValueText(const ParamItem& item)
{
    return item.value.IsKnown() ? std::to_string(item.value.load()) : kParamNotReadText;
}

bool IsParamEditable(const ParamItem& item)
{
    return item.permission != kParamReadOnly;
}

std::array<std::string, kParamListColumnCount> ParamRowTexts(unsigned rowNumber, const ParamItem& item)
{
    return {std::to_string(rowNumber),
            std::to_string(item.addr),
            item.nameCh,
            ParamValueText(item),
            std::to_string(item.defaultValue),
            std::to_string(item.maxValue),
            std::to_string(item.minValue),
            std::to_string(item.permission),
            item.note};
}

COLORREF ParamCellTextColor(const std::string& addressText, int column, const std::string& cellText,
                            const std::string& alarmText)
{
    if (column != kParamValueColumn)
        return kParamTextBlack;
    // atoi reads 0 from a non-numeric address, which lies outside 17..25 and so gets the value
    // colour.
    const int address = std::atoi(addressText.c_str());
    if (address >= 17 && address <= 25)
        return cellText == alarmText ? kParamTextAlarm : kParamTextNoAlarm;
    return kParamTextValue;
}

std::pair<int, int> ParamEditLimits(const ParamItem& item)
{
    // Both limits 0 mean none are set, so the whole int16_t range -32768..32767 is allowed.
    if (item.minValue == 0 && item.maxValue == 0)
        return {std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()};
    return {item.minValue, item.maxValue};
}

std::optional<int16_t> ParseParamEdit(const std::string& text, const ParamItem& item)
{
    const std::optional<long> value = ParseWholeNumber(text);
    const auto [low, high] = ParamEditLimits(item);
    // The range check comes before the cast; for example 40 with limits 0..30, or "abc", gives no
    // value.
    if (!value || *value < low || *value > high)
        return std::nullopt;
    return static_cast<int16_t>(*value);
}

ParamEdit DecideParamEdit(const std::string& text, const ParamItem& item)
{
    // Read-only items and an empty text give None; a value equal to the one last read still goes
    // on to be written.
    if (!IsParamEditable(item) || text.empty())
        return {};
    const std::optional<int16_t> value = ParseParamEdit(text, item);
    if (!value)
        return {ParamEditAction::Invalid};
    // Every editable permission other than kParamUserWritable asks for confirmation first.
    return {item.permission == kParamUserWritable ? ParamEditAction::Write : ParamEditAction::Confirm, *value};
}

bool UndoFailedParamWrite(CDeviceChannel& channel, int address, uint16_t value)
{
    for (ParamItem& item : channel.m_wordItems) {
        if (item.used && item.addr == address) {
            // Only the first used item at the address is tried; ReplaceKnown does the replacing,
            // and its answer becomes the result. No matching item gives false.
            return item.value.ReplaceKnown(static_cast<int16_t>(value), item.lastValue);
        }
    }
    return false;
}
