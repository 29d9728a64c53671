#pragma once
#include "history/SampleBeats.h"

#include <stop_token>

// The sampling clock's beat handler; it never waits for the view's thread. The refresh beat
// queues its message to the main view's thread (one at a time: beats that fall while one
// waits are merged into it; none once `stop` is requested); the history and alarm beats
// queue the snapshot of the online devices, with the tick's time, for the logging worker.
// Nothing happens without a view.
void DeliverSampleBeat(SampleBeat beat, std::stop_token stop);

// Whether the clock should deliver beats: the main view exists and is watching.
bool IsChartViewWatching();
