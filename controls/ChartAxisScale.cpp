/*
 * The inverse of ValueToPixel: it measures a pixel's offset from startPos (upward on a vertical
 * axis) and scales it by range over length. For example, startPos 10, length 100, range 0..50 and
 * pixel 60 give 25.
 */
#include "controls/ChartAxisScale.h"

double PixelToValue(const ChartAxisScale& scale, int pixel)
{
    const int length = scale.Length();
    if (scale.IsEmptyRange() || length == 0) {
        return scale.min;
    }
    const int offset = scale.horizontal ? pixel - scale.startPos : scale.startPos - pixel;
    return scale.min + static_cast<double>(offset) / length * (scale.max - scale.min);
}
