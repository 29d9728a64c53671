#pragma once

// The range of an axis and the pixels it spans: startPos is the pixel of min (the left
// edge of a horizontal axis, the bottom edge of a vertical one), endPos that of max.
struct ChartAxisScale {
    double min = 0.0;
    double max = 0.0;
    int startPos = 0;
    int endPos = 0;
    bool horizontal = true;

    int Length() const { return endPos >= startPos ? endPos - startPos : startPos - endPos; }
    bool IsEmptyRange() const { return min == max; }
};

// Pixel of a value: startPos plus (minus, on a vertical axis) floor(length x (value - min)
// / (max - min)); every value maps to the middle of an empty range. Pixels far outside the
// extent are clamped to a range that later integer arithmetic cannot overflow. Inline, as
// a history curve maps a million points per redraw.
inline int ValueToPixel(const ChartAxisScale& scale, double value)
{
    constexpr double kPixelLimit = 1.0e9;
    const int length = scale.Length();
    int offset = length / 2;
    if (!scale.IsEmptyRange()) {
        double d = length * (value - scale.min) / (scale.max - scale.min);
        d = d != d ? 0.0 : (d < -kPixelLimit ? -kPixelLimit : (d > kPixelLimit ? kPixelLimit : d));
        offset = static_cast<int>(d);
        offset -= offset > d;  // floor
    }
    return scale.horizontal ? scale.startPos + offset : scale.startPos - offset;
}

// Value under a pixel; min for an empty range or an extent without length.
double PixelToValue(const ChartAxisScale& scale, int pixel);
