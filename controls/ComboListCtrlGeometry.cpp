/*
 * Pure pixel arithmetic for the editable list: it finds the column under an x position and the
 * horizontal scroll that brings a column into view. Neither function touches a widget.
 */
#include "controls/ComboListCtrlGeometry.h"

#include <numeric>

int HitTestColumn(int rowLeft, const std::vector<int>& columnWidths, int x)
{
    const int rowRight = rowLeft + std::accumulate(columnWidths.begin(), columnWidths.end(), 0);
    if (x < rowLeft || x >= rowRight)
        return -1;
    int left = rowLeft;
    for (int column = 0; column < static_cast<int>(columnWidths.size()); ++column) {
        if (x >= left && x <= left + columnWidths[column])
            return column;
        left += columnWidths[column];
    }
    return -1;
}

int HorizontalScrollToShow(int x, int width, int clientWidth)
{
    if (x < 0 || x > clientWidth)
        return x;
    // Example: x 10, width 50, client 40 gives 20.
    if (x + width > clientWidth)
        return x + width - clientWidth;
    return 0;
}
