#pragma once
#include "controls/ChartAxisScale.h"
#include "controls/ChartXYPoint.h"
#include "platform/ColorRef.h"
#include "platform/Rect.h"

#include <cstdint>
#include <memory>
#include <vector>

class ChartPlotCanvas;
class QImage;

// What drawing one curve takes, held apart from the chart's objects so that another thread
// can draw it while the window goes on.
struct ChartSeriesPicture {
    unsigned id = 0;
    COLORREF color = 0;
    std::shared_ptr<const std::vector<SChartXYPoint>> points;
    std::vector<uint32_t> lineStarts;  // ascending points, other than the first, that begin a line
    ChartAxisScale x;
    ChartAxisScale y;
};

// Draws the curves, in ascending id (the last on top), onto the plot of `image`, whose
// border is the plotting rectangle's, on `canvas`, whose buffers are kept for the next drawing.
void DrawSeriesPictures(QImage& image, const Rect& plot, const std::vector<ChartSeriesPicture>& series,
                        ChartPlotCanvas& canvas);
