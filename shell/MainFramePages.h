#pragma once
#include "shell/ChartViewPages.h"

class CDlgParamScroll;
class CDlgScroll;

// The main view's two pages made from the overview page and the channel page.
ChartViewPages CreateChartViewPages(QWidget* tabControl);

// The page widgets behind the view's pages; null when a page is not one of these or its
// window is gone.
CDlgScroll* OverviewPageWidget(ChartViewOverviewPage* page);
CDlgParamScroll* ChannelPageWidget(ChartViewChannelPage* page);
