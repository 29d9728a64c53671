#pragma once
#include "platform/ColorRef.h"

#include <array>
#include <cstdint>
#include <string>

class CDevice;
class CDeviceChannel;

constexpr COLORREF kLedGreen = 0x00FF00;
constexpr COLORREF kLedRed = 0x0000FF;
constexpr COLORREF kLedWhite = 0xFFFFFF;
constexpr COLORREF kLedGrey = 0x808080;
constexpr COLORREF kLedDarkRed = 0x000034;
constexpr int kLedLampCount = 5;
// What a display shows in place of a value it does not have.
constexpr const char* kLedNoValue = "----";

// One segment display of a tile: text and colours; by default it has no value.
struct LedDisplayFace {
    std::string text = kLedNoValue;
    COLORREF onColor = kLedGrey;
    COLORREF offColor = kLedGrey;
};

// What an LED tile shows: title, PV and SV displays and the five lamps (0 = off). Until a
// channel's records are copied in, the displays show dashes in the off colour.
struct LedTileFace {
    std::string title;
    LedDisplayFace pv;
    LedDisplayFace sv;
    std::array<int, kLedLampCount> lamps{};
};

// "D%u-CH%u": the tile title and the live-curve series name of a channel.
std::string FormatChannelTitle(int deviceId, unsigned channelNo);

// The face after a reset: title "1", both displays without a value, lamps off.
LedTileFace ResetLedFace();

// Copies the device and channel records into the face. Null records change nothing. An
// offline device (offline or not trusted), or a channel whose value was not read under the
// decimal points in force, shows dashes in the off colour and no lamp; a communication error
// shows "ERR" in red and keeps SV at "0.0" and the lamps; an alarm wins over a communication error.
void RefreshLedFace(LedTileFace& face, const CDevice* device, const CDeviceChannel* channel);
// The title alone (the part of the refresh that needs no display).
void RefreshLedTitle(LedTileFace& face, const CDevice* device, const CDeviceChannel* channel);

// Lamp rectangles in tile client coordinates (right and bottom exclusive) and their colours.
struct LedLamp {
    int left, top, right, bottom;
    COLORREF onColor;
};
extern const std::array<LedLamp, kLedLampCount> g_LedLamps;
