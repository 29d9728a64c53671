#include "controls/ChartAxisScale.h"

#include <cmath>

namespace {

constexpr double kPixelLimit = 1.0e9;

}  // namespace

int ValueToPixel(const ChartAxisScale& scale, double value)
{
    const int length = scale.Length();
    int offset = 0;
    if (scale.IsEmptyRange()) {
        offset = static_cast<int>(std::trunc(length * 0.5));
    } else {
        double d = std::floor(length * (value - scale.min) / (scale.max - scale.min));
        if (std::isnan(d)) {
            d = 0.0;
        }
        offset = static_cast<int>(std::fmax(-kPixelLimit, std::fmin(kPixelLimit, d)));
    }
    return scale.horizontal ? scale.startPos + offset : scale.startPos - offset;
}

double PixelToValue(const ChartAxisScale& scale, int pixel)
{
    const int length = scale.Length();
    if (scale.IsEmptyRange() || length == 0) {
        return scale.min;
    }
    const int offset = scale.horizontal ? pixel - scale.startPos : scale.startPos - pixel;
    return scale.min + static_cast<double>(offset) / length * (scale.max - scale.min);
}
