/*
 * Turns the curve page's edit texts into chart settings. ApplyChartPageEntries checks each entry
 * through ParseWholeNumber, directly for the span and through NumberIn for the rest, and writes
 * nothing unless every check passes. Once all pass, it stores them in g_ChartSettings, resizes
 * every device's sample windows and calls NotifySamplePeriodsChanged. TimeStyleOfFormat maps a
 * stored format text back to its index in g_TimeLabelFormats, and g_TimeStyleTexts holds the shown
 * texts at the same indexes.
 */
#include "dialogs/DlgSetChartValues.h"

#include "history/SampleClock.h"
#include "model/Project.h"
#include "model/TextHelpers.h"

#include <cstdint>
#include <optional>

// Must stay in the order of g_TimeLabelFormats, because one style index picks the entry of both
// arrays.
const char* const g_TimeStyleTexts[kTimeLabelFormatCount] = {
    "14:11:12 (时分秒)",
    "14:11      (时分)",
    "14:00      (整点)",
    "03 Jun     (日月)",
};

namespace {

// A field's whole number within [lower, upper], or none (not a whole number, or out of range).
std::optional<long> NumberIn(const std::string& text, long lower, long upper)
{
    const std::optional<long> value = ParseWholeNumber(text);
    // Both bounds are inclusive: with 800 to 9600, "800" passes and "9601" gives none, as does any
    // text ParseWholeNumber refuses.
    if (!value || *value < lower || *value > upper) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int TimeStyleOfFormat(const std::string& format)
{
    // Exact text comparison against each format in turn, so the first equal one wins.
    for (int i = 0; i < kTimeLabelFormatCount; ++i) {
        if (format == g_TimeLabelFormats[i]) {
            return i;
        }
    }
    return -1;
}

ChartPageField ApplyChartPageEntries(const ChartPageEntries& entries)
{
    const std::optional<long> spanNumber = ParseWholeNumber(entries.span);
    // The span is checked in two steps so that a short or unreadable span and a long one return
    // different fields: "0" or "abc" gives SpanTooShort, and "1441" gives SpanTooLong.
    if (!spanNumber || *spanNumber < kMinSpanMinutes) {
        return ChartPageField::SpanTooShort;
    }
    if (*spanNumber > kMaxSpanMinutes) {
        return ChartPageField::SpanTooLong;
    }
    // This also refuses no selection, since timeStyle is -1 then.
    if (entries.timeStyle < 0 || entries.timeStyle >= kTimeLabelFormatCount) {
        return ChartPageField::TimeStyle;
    }
    const std::optional<long> width = NumberIn(entries.captureWidth, kMinCaptureWidth, kMaxCaptureWidth);
    if (!width) {
        return ChartPageField::CaptureWidth;
    }
    const std::optional<long> height = NumberIn(entries.captureHeight, kMinCaptureHeight, kMaxCaptureHeight);
    if (!height) {
        return ChartPageField::CaptureHeight;
    }
    const std::optional<long> historyPeriod = NumberIn(entries.historyPeriod, kMinRecordPeriod, kMaxRecordPeriod);
    if (!historyPeriod) {
        return ChartPageField::HistoryPeriod;
    }
    const std::optional<long> alarmPeriod = NumberIn(entries.alarmPeriod, kMinRecordPeriod, kMaxRecordPeriod);
    if (!alarmPeriod) {
        return ChartPageField::AlarmPeriod;
    }

    // Every entry is good: take them all.
    const int span = static_cast<int>(*spanNumber);
    // Nothing is written before this point, so any refusal above leaves the settings untouched.
    g_ChartSettings.spanMinutes = span;
    g_ChartSettings.spanSeconds = span * 60;
    for (const auto& device : g_Project.Devices()) {
        // The windows are sized in seconds of span: 30 minutes gives windows of 1800.
        device->ResizeSampleWindows(static_cast<uint32_t>(span * 60));
    }
    g_ChartSettings.timeLabelFormat = g_TimeLabelFormats[entries.timeStyle];
    SetCaptureRect(Rect{0, 0, static_cast<int32_t>(*width), static_cast<int32_t>(*height)});
    // Stored in milliseconds: 60 seconds becomes 60000, and the largest, 86400, gives 86400000,
    // which still fits an int.
    g_ChartSettings.channelRecordPeriodMs = static_cast<int>(*historyPeriod) * 1000;
    g_ChartSettings.alarmRecordPeriodMs = static_cast<int>(*alarmPeriod) * 1000;
    // Called after both periods are stored, so whatever it notifies sees the new values.
    NotifySamplePeriodsChanged();
    return ChartPageField::None;
}
