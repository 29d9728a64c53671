#include "shell/ChartViewBeats.h"

#include "framework/ReceiverThreadCall.h"
#include "history/SQLTaskPool.h"
#include "history/SampleClock.h"
#include "shell/ChartView.h"
#include "shell/ChartViewMessages.h"

namespace {

// Runs the beat's message on the view's thread and waits until it ran.
void SendBeatToView(CChartView* view, SampleBeat beat, std::stop_token stop)
{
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
        SendBeatToView(view, beat, stop);
        break;
    }
}

bool IsChartViewWatching()
{
    CChartView* view = g_pChartView.load();
    return view && view->IsWatching();
}
