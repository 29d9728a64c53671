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

// Pixel of a value; every value maps to the middle of an empty range. Pixels far outside
// the extent are clamped to a range that later integer arithmetic cannot overflow.
int ValueToPixel(const ChartAxisScale& scale, double value);

// Value under a pixel; min for an empty range or an extent without length.
double PixelToValue(const ChartAxisScale& scale, int pixel);
