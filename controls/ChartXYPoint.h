#pragma once

// One curve point: on every chart of the system X is an OLE date and Y a temperature.
struct SChartXYPoint {
    double X = 0.0;
    double Y = 0.0;
};
