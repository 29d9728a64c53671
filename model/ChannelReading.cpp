/*
 * Scales and formats a ChannelReading's raw values. It takes one channel's values as a set by
 * reading the channel's read stamp before and after copying the fields, and retries when the stamp
 * changed in between.
 */
#include "model/ChannelReading.h"

#include "model/Device.h"

double ChannelReading::ScaledPV() const
{
    // PV is rounded through float, the same as CDevice::GetChannelPV, while SV keeps full double
    // precision.
    return static_cast<float>(ScaleRawValue(pv, decimals));
}

double ChannelReading::ScaledSV() const
{
    return ScaleRawValue(sv, decimals);
}

std::string ChannelReading::PVText() const
{
    return FormatRawValue(pv, decimals);
}

std::string ChannelReading::SVText() const
{
    return FormatRawValue(sv, decimals);
}

std::optional<ChannelReading> TakeChannelReading(const CDevice& device, uint32_t index)
{
    if (index >= kMaxChannels) {
        return std::nullopt;
    }
    const CDeviceChannel& channel = device.m_channels[index];
    for (;;) {
        const auto readAt = device.ChannelReadAt(index);
        // A channel never read, or one whose values were forgotten after a scale change, gives no
        // reading.
        if (readAt == kValueNeverRead) {
            return std::nullopt;
        }
        ChannelReading reading{channel.m_nPV, channel.m_nSV, channel.m_wStatusHigh, device.m_decimals[index], readAt};
        // Read again when the worker stored another reading meanwhile.
        if (device.ChannelReadAt(index) == readAt) {
            return reading;
        }
    }
}
