#pragma once
#include <vector>

// The column of a row under client x, or -1: the row spans from rowLeft over the sum of the column
// widths (its right edge excluded); column c spans from its left edge to left edge + width, both
// ends included, so the pixel on a boundary belongs to the left column.
int HitTestColumn(int rowLeft, const std::vector<int>& columnWidths, int x);

// How far to scroll the list to the right (negative: left) so that a column whose left edge lies at
// client x and which is `width` wide can be edited in place: a column starting outside the client
// area comes to its left edge; one that reaches past the right edge ends on it.
int HorizontalScrollToShow(int x, int width, int clientWidth);
