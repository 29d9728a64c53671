#pragma once
#include "dialogs/DlgParamScroll.h"
#include "dialogs/DlgScroll.h"
#include "shell/ChartView.h"

// The view's overview page and channel page while their windows exist, else null.
inline CDlgScroll* OverviewPageOf(CChartView* view)
{
    ChartViewOverviewPage* page = view != nullptr ? view->OverviewPage() : nullptr;
    return page != nullptr ? qobject_cast<CDlgScroll*>(page->Widget()) : nullptr;
}

inline CDlgParamScroll* ChannelPageOf(CChartView* view)
{
    ChartViewChannelPage* page = view != nullptr ? view->ChannelPage() : nullptr;
    return page != nullptr ? qobject_cast<CDlgParamScroll*>(page->Widget()) : nullptr;
}
