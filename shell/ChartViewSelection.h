#pragma once
#include "dialogs/CurrentSelection.h"
#include "model/Device.h"

#include <memory>
#include <vector>

// Two references name the same channel record (two empty references do too).
bool SameChannel(const ChannelRef& a, const ChannelRef& b);

// A device's first channel.
ChannelRef FirstChannelOf(const std::shared_ptr<CDevice>& device);

struct ChannelChoice {
    std::shared_ptr<CDevice> device;
    ChannelRef channel;
};

// The channel a "set current channel" request shows: the one given; without one, the first
// channel of the device given, else of the project's first device; else none.
ChannelChoice ChooseChannel(const std::shared_ptr<CDevice>& device, const ChannelRef& channel,
                            const std::vector<std::shared_ptr<CDevice>>& projectDevices);

// Whether a refresh beat plots: monitoring on, a current device that is online and a
// current channel.
bool ShouldPlotCurrentChannel(bool watchEnabled, const std::shared_ptr<CDevice>& device, const ChannelRef& channel);

// Widens or narrows the device's live-curve range to one degree around the sample window's
// extremes.
void UpdateCurveRange(CDevice& device, double minValue, double maxValue);
