#include "dialogs/DlgSetChartValues.h"

#include "history/SampleClock.h"
#include "model/Project.h"
#include "platform/Win32Number.h"

#include <atomic>
#include <cstdint>

const char* const g_TimeStyleTexts[kTimeLabelFormatCount] = {
    "14:11:12 (时分秒)",
    "14:11      (时分)",
    "14:00      (整点)",
    "03 Jun     (日月)",
};

namespace {

// Takes the period typed in seconds as milliseconds and wakes the sampling clock for it;
// false for a period out of range.
bool TakePeriod(const std::string& secondsText, std::atomic<int>& periodMs)
{
    const int seconds = AtoI32(secondsText.c_str());
    if (seconds < kMinRecordPeriod || seconds > kMaxRecordPeriod) {
        return false;
    }
    periodMs = seconds * 1000;
    NotifySamplePeriodsChanged();
    return true;
}

}  // namespace

int TimeStyleOfFormat(const std::string& format)
{
    for (int i = 0; i < kTimeLabelFormatCount; ++i) {
        if (format == g_TimeLabelFormats[i]) {
            return i;
        }
    }
    return -1;
}

ChartPageField ApplyChartPageEntries(const ChartPageEntries& entries)
{
    const int span = AtoI32(entries.span.c_str());
    if (span < kMinSpanMinutes) {
        return ChartPageField::SpanTooShort;
    }
    if (span > kMaxSpanMinutes) {
        return ChartPageField::SpanTooLong;
    }
    g_ChartSettings.spanMinutes = span;
    g_ChartSettings.spanSeconds = span * 60;
    for (const auto& device : g_Project.Devices()) {
        device->ResizeSampleWindows(static_cast<uint32_t>(span * 60));
    }

    if (entries.timeStyle < 0 || entries.timeStyle >= kTimeLabelFormatCount) {
        return ChartPageField::TimeStyle;
    }
    g_ChartSettings.timeLabelFormat = g_TimeLabelFormats[entries.timeStyle];

    const uint32_t width = static_cast<uint32_t>(AtoI32(entries.captureWidth.c_str()));
    if (width < kMinCaptureWidth || width > kMaxCaptureWidth) {
        return ChartPageField::CaptureWidth;
    }
    const uint32_t height = static_cast<uint32_t>(AtoI32(entries.captureHeight.c_str()));
    if (height < kMinCaptureHeight || height > kMaxCaptureHeight) {
        return ChartPageField::CaptureHeight;
    }
    SetCaptureRect(Rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)});

    if (!TakePeriod(entries.historyPeriod, g_ChartSettings.channelRecordPeriodMs)) {
        return ChartPageField::HistoryPeriod;
    }
    if (!TakePeriod(entries.alarmPeriod, g_ChartSettings.alarmRecordPeriodMs)) {
        return ChartPageField::AlarmPeriod;
    }
    return ChartPageField::None;
}
