#pragma once
#include "history/SampleBeats.h"

#include <stop_token>

// The sampling clock's beat handler. The refresh beat runs its message on the main view's
// thread and waits until it ran, or until `stop` is requested; the history and alarm beats
// queue the snapshot of the online devices, with the tick's time, for the logging worker
// at once. Nothing happens without a view.
void DeliverSampleBeat(SampleBeat beat, std::stop_token stop);

// Whether the clock should deliver beats: the main view exists and is watching.
bool IsChartViewWatching();
