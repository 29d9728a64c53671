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

constexpr double kOneSecond = 1.0 / 86400.0;

}  // namespace

COLORREF LiveSeriesColor(int deviceId, unsigned channelNo)
{
    unsigned k = ((static_cast<unsigned>(deviceId) & 15u) << 4) | (channelNo & 15u);
    if (k >= 252)
        k -= 252;
    return g_SeriesColors[k % kSeriesColorCount];
}

std::string FormatLiveCurveTitle(const std::string& showName, unsigned channelNo)
{
    const std::string format = LoadString(10112);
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
    return {time - spanMinutes / 1440.0, time + kOneSecond};
}

double OleDateNowWholeSeconds()
{
    return OleDateFromCalendar(CalendarFromOleDate(OleDateNow()));
}

bool BeginsLiveLine(const SChartXYPoint* points, size_t count, double time)
{
    // The new time and the latest distinct times before it, in seconds, earliest first.
    std::vector<double> seconds{std::round(time * 86400)};
    for (size_t i = count; i > 0 && seconds.size() <= 3; --i) {
        const double t = std::round(points[i - 1].X * 86400);
        if (t < seconds.back()) {
            seconds.push_back(t);
        }
    }
    if (seconds.size() < 2) {
        return false;
    }
    std::reverse(seconds.begin(), seconds.end());
    return PausedBefore(seconds, seconds.size() - 1);
}
