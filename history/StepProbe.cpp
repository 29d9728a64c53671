/*
 * Keeps the probe in an atomic; ReachStep calls it only while one is set.
 */
#include "history/StepProbe.h"

#include <atomic>

namespace {

std::atomic<StepProbe> g_probe{nullptr};

}  // namespace

void SetStepProbe(StepProbe probe)
{
    g_probe = probe;
}

void ReachStep()
{
    if (const StepProbe probe = g_probe) {
        probe();
    }
}
