#pragma once
#include "model/Device.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The project tree's content, built from the project's records: the root, the overview
// node, one node per device (text "station:name  (state)") with one node per channel.
struct TreeChannelNode {
    std::string text;     // "通道m"
    uint32_t number = 0;  // 1-based; above 8 it names no channel record
};

struct TreeDeviceNode {
    std::shared_ptr<CDevice> device;
    std::string text;
    std::vector<TreeChannelNode> channels;
};

struct ProjectTreeContent {
    std::string rootText;
    std::string overviewText;
    std::vector<TreeDeviceNode> devices;
};

// A device without a display name gets "设备n" (its 1-based place in the list), which is
// stored in the record.
ProjectTreeContent BuildProjectTreeContent(const std::vector<std::shared_ptr<CDevice>>& devices);

std::string DeviceNodeText(const CDevice& device, const std::string& name);
