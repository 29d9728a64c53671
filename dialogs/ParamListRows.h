#pragma once
#include "platform/ColorRef.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

class CDeviceChannel;
struct ParamItem;

constexpr int kParamListColumnCount = 9;
constexpr int kParamValueColumn = 3;

// Heading string id, width in pixels and centring of each column of the parameter list.
struct ParamListColumn {
    unsigned headingId;
    int width;
    bool centred;
};
extern const std::array<ParamListColumn, kParamListColumnCount> g_ParamListColumns;

// What the value column shows for a value the instrument is not known to hold.
inline constexpr const char* kParamNotReadText = "--";
// The value column's text: the value, or kParamNotReadText when it was not read.
std::string ParamValueText(const ParamItem& item);
// Whether the user may type a value: every parameter but the read-only ones.
bool IsParamEditable(const ParamItem& item);

// The texts of one row: number (from 1), address, name, value, default, maximum, minimum,
// permission, note.
std::array<std::string, kParamListColumnCount> ParamRowTexts(unsigned rowNumber, const ParamItem& item);

// Text colours of the list's cells, every one readable on white.
constexpr COLORREF kParamTextBlack = 0x000000;
constexpr COLORREF kParamTextAlarm = 0x0000C0;  // dark red
constexpr COLORREF kParamTextNoAlarm = 0x008000;  // dark green
constexpr COLORREF kParamTextValue = 0xFF0000;  // blue
constexpr std::array<COLORREF, 4> kParamTextColors{kParamTextBlack, kParamTextAlarm, kParamTextNoAlarm,
                                                   kParamTextValue};

// Text colour of a cell: the value column of the alarm addresses 17..25 red when it reads
// the alarm text, else dark green; the value column of other addresses blue; the rest black.
COLORREF ParamCellTextColor(const std::string& addressText, int column, const std::string& cellText,
                            const std::string& alarmText);

// The values a parameter accepts: its minimum .. maximum, or all 16-bit values when both are 0.
std::pair<int, int> ParamEditLimits(const ParamItem& item);

// The value an edited cell writes, or none: the text must be a whole number within the
// parameter's limits (when it has limits; a parameter whose minimum and maximum are both
// 0 has none) and within 16 bits.
std::optional<int16_t> ParseParamEdit(const std::string& text, const ParamItem& item);

// What an ended edit of the value column leads to.
enum class ParamEditAction {
    None,     // an empty text, or a read-only parameter
    Invalid,  // not a value the parameter accepts
    Write,    // write at once
    Confirm,  // write once the user confirms: an engineering parameter
};
struct ParamEdit {
    ParamEditAction action = ParamEditAction::None;
    int16_t value = 0;  // for Write and Confirm
};
// Decides an edit the user typed of `item`'s value to `text`: an empty text changes nothing;
// any accepted value is written, one equal to the value last read included (the instrument
// may hold another since).
ParamEdit DecideParamEdit(const std::string& text, const ParamItem& item);

// After a failed write of `value` to `address`: the channel's word parameter at that address
// goes back to the value it had before the edit (`lastValue`), unless a read or another edit
// has changed it since. True when it went back.
bool UndoFailedParamWrite(CDeviceChannel& channel, int address, uint16_t value);
