#include "CurveContrast.h"

#include "controls/ChartAxis.h"
#include "controls/ChartCtrl.h"
#include "controls/ChartLineSerie.h"
#include "framework/ColorContrast.h"
#include "ChartPicture.h"

#include <QImage>

#include <algorithm>
#include <map>

namespace {

// The colour most pixels show a few pixels above and below (x, y): the background, whatever
// grid lines cross there.
QColor BackgroundAround(const QImage& image, int x, int y)
{
    std::map<QRgb, int> counts;
    for (int dx = -10; dx <= 10; ++dx) {
        for (int dy = 5; dy <= 30; ++dy) {
            ++counts[image.pixel(x + dx, y - dy)];
            ++counts[image.pixel(x + dx, y + dy)];
        }
    }
    const auto mostSeen = [](const auto& a, const auto& b) { return a.second < b.second; };
    return QColor::fromRgb(std::max_element(counts.begin(), counts.end(), mostSeen)->first);
}

// A place 37 % of the way along an axis, between two ticks.
double OffTick(const CChartAxis& axis)
{
    return axis.GetMin() + 0.37 * (axis.GetMax() - axis.GetMin());
}

}  // namespace

double PaintedLineContrast(CChartCtrl& chart, COLORREF color)
{
    CChartAxis& times = *chart.GetBottomAxis();
    CChartAxis& values = *chart.GetLeftAxis();
    const double start = times.GetMin();
    const double end = std::max(times.GetMax(), start + 1.0);
    const double level = OffTick(values);
    chart.RemoveAllSeries();
    CChartLineSerie* line = chart.CreateLineSerie();
    line->SetColor(color);
    line->SetWidth(2);
    line->AddPoint({start, level});
    line->AddPoint({end, level});
    chart.Refresh();

    // The axes may follow the line's points: read the place once it is drawn.
    const QImage& image = FinishedPicture(chart);
    const int x = times.ValueToScreen(OffTick(times));
    const int y = values.ValueToScreen(level);
    const QColor background = BackgroundAround(image, x, y);
    double contrast = 1.0;
    for (int dy = -1; dy <= 1; ++dy) {
        contrast = std::max(contrast, ContrastRatio(QColor::fromRgb(image.pixel(x, y + dy)), background));
    }
    return contrast;
}
