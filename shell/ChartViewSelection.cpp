/*
 * Holds small rules the main view uses to pick and plot the current channel, kept apart from the
 * widgets. They cover channel identity by record address, the fallback order of a channel choice,
 * the plot condition of a refresh beat, and the margin of the curve's range.
 */
#include "shell/ChartViewSelection.h"

#include "model/Project.h"

bool SameChannel(const ChannelRef& a, const ChannelRef& b)
{
    return a.get() == b.get();
}

ChannelRef FirstChannelOf(const std::shared_ptr<CDevice>& device)
{
    return device ? ChannelRef{device, 0} : ChannelRef{};
}

ChannelChoice ChooseChannel(const std::shared_ptr<CDevice>& device, const ChannelRef& channel,
                            const std::vector<std::shared_ptr<CDevice>>& projectDevices)
{
    if (channel) {
        return {device, channel};
    }
    if (device) {
        return {device, FirstChannelOf(device)};
    }
    if (!projectDevices.empty() && projectDevices.front()) {
        return {projectDevices.front(), FirstChannelOf(projectDevices.front())};
    }
    return {};
}

bool ShouldPlotCurrentChannel(bool watchEnabled, const std::shared_ptr<CDevice>& device, const ChannelRef& channel)
{
    // The channel number may not exceed what the project serves for the device. For example, with
    // 4 served, channel 4 plots and channel 5 does not.
    return watchEnabled && device && channel && device->m_bOnline &&
           static_cast<uint32_t>(channel->m_nChannelNo) <= g_Project.ServedChannelsOf(*device);
}

void UpdateCurveRange(CDevice& device, double minValue, double maxValue)
{
    const double low = minValue - 1;
    const double high = maxValue + 1;
    // With samples from 20 to 25 the range becomes 19 to 26. A call that would leave both bounds
    // as they are writes nothing.
    if ((high > low && low != device.m_dRangeLow) || high != device.m_dRangeHigh) {
        device.m_dRangeLow = low;
        device.m_dRangeHigh = high;
    }
}
