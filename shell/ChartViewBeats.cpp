#include "shell/ChartViewBeats.h"

#include "framework/Messages.h"
#include "framework/ReceiverThreadCall.h"
#include "history/SQLTaskPool.h"
#include "history/SampleClock.h"
#include "shell/ChartView.h"

#include <atomic>

namespace {

// Set while a refresh waits for the view's thread: a busy view gets one, not a backlog.
std::atomic<bool> g_refreshQueued{false};

// Queues WM_SAMPLE_TICK to the view's thread and returns at once, so a busy window never
// holds up the clock and with it the history and alarm beats.
void PostSampleTickToView(CChartView* view, const std::stop_token& stop)
{
    if (stop.stop_requested() || g_refreshQueued.exchange(true)) {
        return;
    }
    // The view is looked up again on the UI thread: it may have gone in between.
    const bool queued = PostToReceiverThread(view, [] {
        g_refreshQueued = false;
        if (CChartView* current = g_pChartView.load()) {
            current->HandleWindowMessage(WM_SAMPLE_TICK, 0, 0);
        }
    });
    if (!queued) {
        g_refreshQueued = false;
    }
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
        PostSampleTickToView(view, stop);
        break;
    }
}

bool IsChartViewWatching()
{
    CChartView* view = g_pChartView.load();
    return view && view->IsWatching();
}
