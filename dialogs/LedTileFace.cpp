/*
 * Builds what an LED tile shows for one device channel: the title, the PV and SV texts with their
 * colours, and the lamp states. RefreshLedFace decides the tile from the device's online state,
 * whether the channel is served, whether a reading can be taken, and the alarm and
 * communication-error flags, in that order.
 */
#include "dialogs/LedTileFace.h"

#include "model/ChannelReading.h"
#include "model/Device.h"
#include "model/Project.h"

#include <cstdio>
#include <optional>

// One entry per lamp, each a rectangle with its lit colour, in the order of face.lamps.
const std::array<LedLamp, kLedLampCount> g_LedLamps = {{
    {82, 245, 98, 251, kLedGreen},    // OUT1
    {145, 245, 161, 251, kLedGreen},  // OUT2
    {210, 245, 226, 251, kLedRed},    // AL1
    {270, 245, 286, 251, kLedRed},    // AL2
    {330, 245, 346, 251, kLedGreen},  // INFO
}};

std::string FormatChannelTitle(int deviceId, unsigned channelNo)
{
    char text[48];
    // A device id of 3 on channel 2 gives "D3-CH2".
    std::snprintf(text, sizeof text, "D%u-CH%u", static_cast<unsigned>(deviceId), channelNo);
    return text;
}

LedTileFace ResetLedFace()
{
    LedTileFace face;
    face.title = "1";
    return face;
}

void RefreshLedTitle(LedTileFace& face, const CDevice* device, const CDeviceChannel* channel)
{
    if (device && channel)
        face.title = FormatChannelTitle(device->m_nDeviceId, channel->m_nChannelNo);
}

void RefreshLedFace(LedTileFace& face, const CDevice* device, const CDeviceChannel* channel)
{
    if (!device || !channel)
        return;
    RefreshLedTitle(face, device, channel);
    face.pv.text = "0.0";
    face.sv = {"0.0", kLedWhite, kLedGrey};
    // m_nChannelNo counts from 1, while served channels and readings count from 0.
    const uint32_t index = channel->m_nChannelNo - 1u;
    // Only an online device is checked here; an offline device yields no reading below and shows
    // kLedNoValue.
    if (device->m_bOnline && index >= g_Project.ServedChannelsOf(*device)) {
        face.pv.text.clear();  // the main unit does not serve it: never read
        face.sv.text.clear();
        return;
    }
    const std::optional<ChannelReading> reading =
        device->m_bOnline ? TakeChannelReading(*device, index) : std::nullopt;
    if (!reading) {
        // Nothing of an instrument that is offline or not trusted is shown as a value, nor a
        // value that was not read under the decimal points in force.
        face.pv = {kLedNoValue, kLedGrey, kLedGrey};
        face.sv = {kLedNoValue, kLedGrey, kLedGrey};
        face.lamps = {};
        return;
    }
    // An alarm takes precedence over a communication error: the value still shows, in red.
    if (channel->HasAlarm()) {
        face.pv = {reading->PVText(), kLedRed, kLedGrey};
    } else if (channel->m_bCommError) {
        face.pv = {"ERR", kLedRed, kLedDarkRed};
        // This returns before the SV and lamp steps, so SV stays the white "0.0" set above and the
        // lamps keep their earlier states.
        return;
    } else {
        face.pv = {reading->PVText(), kLedGreen, kLedGrey};
    }
    face.sv = {reading->SVText(), kLedWhite, kLedGrey};
    // Only lamps 0, 2 and 3 are set here; lamps 1 and 4 keep whatever the face held.
    face.lamps[0] = channel->m_wStatusLow;
    face.lamps[2] = channel->m_wStatusHigh;
    face.lamps[3] = channel->m_reserved[1];
}
