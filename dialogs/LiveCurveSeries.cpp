/*
 * Helpers for a channel's live curve: its starting colour, its title texts, the time window around
 * a sample, the current time cut to whole seconds, and whether logging paused before a sample. The
 * pause test turns the neighbouring samples into an ascending list of distinct whole seconds and
 * passes it to PausedBefore with the position of the first sample at or after the spacing.
 */
#include "dialogs/LiveCurveSeries.h"

#include "framework/StringTable.h"
#include "history/LoggingPauses.h"
#include "model/SeriesColors.h"
#include "platform/OleDate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

// One second as a fraction of a day, the unit of OLE dates.
constexpr double kOneSecond = 1.0 / 86400.0;

}  // namespace

COLORREF LiveSeriesColor(int deviceId, unsigned channelNo)
{
    // Example: device 1, channel 2 give (1 << 4) | 2 = 18, and 18 % 12 picks entry 6; device 15,
    // channel 12 give 252, which drops to 0.
    unsigned k = ((static_cast<unsigned>(deviceId) & 15u) << 4) | (channelNo & 15u);
    if (k >= 252)
        k -= 252;
    return g_SeriesColors[k % kSeriesColorCount];
}

std::string FormatLiveCurveTitle(const std::string& showName, unsigned channelNo)
{
    const std::string format = LoadString(10112);
    // A first call with no buffer measures the text; the second writes into the string itself, and
    // size + 1 counts the terminator. A negative length gives an empty title.
    const int length = std::snprintf(nullptr, 0, format.c_str(), showName.c_str(), channelNo);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0u, '\0');
    std::snprintf(text.data(), text.size() + 1, format.c_str(), showName.c_str(), channelNo);
    return text;
}

std::string FormatDefaultCurveTitle(unsigned number)
{
    const std::string format = LoadString(10435);
    char text[128];
    std::snprintf(text, sizeof text, format.c_str(), number);
    return text;
}

std::pair<double, double> LiveTimeRange(double time, int spanMinutes)
{
    // 1440 minutes to a day: a span of 60 starts the axis 1/24 of a day before the sample.
    return {time - spanMinutes / 1440.0, time + kOneSecond};
}

double OleDateNowWholeSeconds()
{
    // The round trip through calendar fields drops the fraction of a second.
    return OleDateFromCalendar(CalendarFromOleDate(OleDateNow()));
}

bool LivePausedBefore(const SChartXYPoint* points, size_t count, size_t index)
{
    // The distinct seconds of up to three samples on either side of the spacing, ascending.
    const auto second = [points](size_t i) { return std::round(points[i].X * 86400); };
    std::vector<double> before;
    // Walking back from index - 1, a second is kept only when strictly earlier than the last one
    // kept, so samples sharing a second count once.
    for (size_t i = index; i > 0 && before.size() < 3; --i) {
        if (before.empty() || second(i - 1) < before.back()) {
            before.push_back(second(i - 1));
        }
    }
    std::vector<double> seconds(before.rbegin(), before.rend());
    const size_t at = seconds.size();
    // seconds.back() needs a non-empty list; index > 0 puts sample index - 1 in it.
    for (size_t i = index; i < count && seconds.size() < at + 3; ++i) {
        if (second(i) > seconds.back()) {
            seconds.push_back(second(i));
        }
    }
    // With no sample at or after the spacing there is nothing to judge against, so the answer is
    // false.
    return seconds.size() > at && PausedBefore(seconds, at);
}
