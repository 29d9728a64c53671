#include "shell/ChartViewBeats.h"

#include "framework/Messages.h"
#include "framework/ReceiverThreadCall.h"
#include "history/SQLTaskPool.h"
#include "history/SampleClock.h"
#include "shell/ChartView.h"

namespace {

// Runs WM_SAMPLE_TICK on the view's thread and waits until it ran.
void SendSampleTickToView(CChartView* view, std::stop_token stop)
{
    // The view is looked up again on the UI thread: it may have gone in between.
    CallOnReceiverThread(
        view,
        [] {
            if (CChartView* current = g_pChartView.load()) {
                current->HandleWindowMessage(WM_SAMPLE_TICK, 0, 0);
            }
        },
        stop);
}

}  // namespace

void DeliverSampleBeat(SampleBeat beat, std::stop_token stop)
{
    CChartView* view = g_pChartView.load();
    if (!view) {
        return;
    }
    // The history and alarm beats take their snapshot here, on the clock's tick, so a busy
    // window or writer never delays or merges them; the writer stores it when it can.
    switch (beat) {
    case SampleBeat::History:
        GetSQLTaskPool().QueueAddHisChannelTask(SampleTickTime());
        break;
    case SampleBeat::Alarm:
        GetSQLTaskPool().QueueAddHisAlarmTask(SampleTickTime());
        break;
    case SampleBeat::Refresh:
        SendSampleTickToView(view, stop);
        break;
    }
}

bool IsChartViewWatching()
{
    CChartView* view = g_pChartView.load();
    return view && view->IsWatching();
}
