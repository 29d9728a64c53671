/*
 * Builds the project tree's texts from the device records: the root and overview texts come from
 * the string table, and each non-null device becomes a node with its station, name and online
 * state, plus one child per channel numbered from 1. A device with an empty display name first
 * gets one formatted from its position in the list, and that name is written back to the record.
 */
#include "shell/TreeProjectNodes.h"

#include "framework/StringTable.h"

#include <cstdio>

namespace {

// printf into a string: the formats come from the string table.
template <class... Args>
std::string Format(const std::string& format, Args... args)
{
    // A first snprintf into a null buffer only measures the length; a format error (negative) or
    // an empty result returns an empty string.
    const int size = std::snprintf(nullptr, 0, format.c_str(), args...);
    if (size <= 0) {
        return {};
    }
    // One extra byte holds the terminator snprintf writes, and the resize drops it, so a
    // 5-character result uses a 6-byte buffer and ends 5 long.
    std::string text(static_cast<size_t>(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), format.c_str(), args...);
    text.resize(static_cast<size_t>(size));
    return text;
}

}  // namespace

std::string DeviceNodeText(const CDevice& device, const std::string& name)
{
    const std::string state = LoadString(device.m_bOnline ? 10450 : 10451);
    // Only the station's low byte is shown, so station 0x105 appears as 5.
    return Format(LoadString(10449), static_cast<unsigned>(device.m_nStation & 0xFF), name.c_str(), state.c_str());
}

ProjectTreeContent BuildProjectTreeContent(const std::vector<std::shared_ptr<CDevice>>& devices)
{
    ProjectTreeContent content;
    content.rootText = LoadString(10452);
    content.overviewText = LoadString(10115);
    for (size_t i = 0; i < devices.size(); ++i) {
        const std::shared_ptr<CDevice>& device = devices[i];
        if (!device) {
            continue;
        }
        if (device->GetShowName().empty()) {
            device->SetShowName(Format(LoadString(10124), static_cast<unsigned>(i + 1)));
        }
        TreeDeviceNode node{device, DeviceNodeText(*device, device->GetShowName()), {}};
        for (uint32_t m = 1; m <= device->m_nChannelCount; ++m) {
            node.channels.push_back({Format(std::string("通道%u"), static_cast<unsigned>(m)), m});
        }
        content.devices.push_back(std::move(node));
    }
    return content;
}
