#pragma once
#include <QString>

#include <cstdint>
#include <optional>

class CDevice;
class CDeviceChannel;

constexpr int kStatusPaneCount = 5;

// Pane 1: " " without a device; its show name without a channel; else "name -- station".
QString CurrentDevicePaneText(const CDevice* device, const CDeviceChannel* channel);
// Pane 2: "COM%u", or string 10202 for no port (-1).
QString ComPortPaneText(int comNumber);
// Pane 3: string 10023 while the link is online (followed by "，适配器回显" while the adapter
// hands the requests back), else string 10203.
QString LinkStatePaneText(bool linkOnline);
// Pane 4: string 10204.
QString MakerPaneText();

// The main window's title: string 35009 with string 10022 and the cycle time, or string 10022
// alone without a cycle.
QString FrameTitleText(std::optional<uint32_t> cycleMs);
