#pragma once
#include "shell/ChartViewPages.h"

// The program's pages: the overview page of LED tiles and the channel page with its live
// curve, made as children of the view's tab control.
ChartViewPages MakeChartViewPages(QWidget* tabControl);
