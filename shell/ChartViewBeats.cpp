#include "shell/ChartViewBeats.h"

#include "framework/ReceiverThreadCall.h"
#include "shell/ChartView.h"
#include "shell/ChartViewMessages.h"

void DeliverSampleBeat(SampleBeat beat, std::stop_token stop)
{
    CChartView* view = g_pChartView.load();
    if (!view) {
        return;
    }
    // The view is looked up again on the UI thread: it may have gone in between.
    const unsigned message = SampleBeatMessage(beat);
    CallOnReceiverThread(
        view,
        [message] {
            if (CChartView* current = g_pChartView.load()) {
                current->HandleWindowMessage(message, 0, 0);
            }
        },
        stop);
}

bool IsChartViewWatching()
{
    CChartView* view = g_pChartView.load();
    return view && view->IsWatching();
}
