/*
 * Compares the main unit's device table with the project's devices and returns one text line per
 * difference. The devices are sorted by number, and each is mapped to a table place through
 * CMainUnitTable::PlaceOf. CompareDevice then checks that place for presence, channel count and
 * model code. A second pass reports the non-empty table entries that no project device claimed.
 * Project devices come first in number order, then table-only entries in place order.
 */
#include "comm/TableDifferences.h"

#include "model/Device.h"

#include <algorithm>
#include <cstdio>

namespace {

std::string DeviceLabel(int number)
{
    return "设备" + std::to_string(number) + "：";
}

std::string HexCode(uint16_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(code));
    return text;
}

// The lines for one project device against its entry (none when past the table).
void CompareDevice(const CDevice& device, const MainUnitEntry* entry, std::vector<std::string>& lines)
{
    const int number = device.m_nDeviceId;
    // The project's channel count is capped at kMaxChannels before comparing, so a larger count
    // compares as the cap.
    const uint32_t channels = std::min(device.m_nChannelCount, kMaxChannels);
    if (entry == nullptr || entry->IsEmpty()) {
        lines.push_back(DeviceLabel(number) + "主机设备表中没有此设备，不监控");
        return;
    }
    // For example, a table listing 4 channels against 8 in the project gives a line naming
    // channels 5-8 as unmonitored.
    if (entry->channels < channels) {
        lines.push_back(DeviceLabel(number) + "主机设备表列出 " + std::to_string(entry->channels) + " 个通道，工程中为 " +
                        std::to_string(channels) + " 个，通道 " + std::to_string(entry->channels + 1) + "-" +
                        std::to_string(channels) + " 不监控");
    } else if (entry->channels > channels) {
        lines.push_back(DeviceLabel(number) + "主机设备表列出 " + std::to_string(entry->channels) + " 个通道，工程中为 " +
                        std::to_string(channels) + " 个，多出的通道不监控");
    }
    // The table's code is formatted as uppercase hex without leading zeros (0x01A2 becomes "1A2").
    // The project's string must match that exact form, or a difference is reported.
    if (HexCode(entry->modelCode) != device.m_strModelCode) {
        lines.push_back(DeviceLabel(number) + "主机设备表的型号为 " + HexCode(entry->modelCode) + "，工程中为 " +
                        device.m_strModelCode + "，按工程监控");
    }
}

}  // namespace

std::vector<std::string> TableDifferences(const std::vector<MainUnitEntry>& table,
                                          const std::vector<std::shared_ptr<CDevice>>& devices)
{
    std::vector<std::string> lines;
    std::vector<bool> inProject(table.size(), false);
    // A copy is sorted, so the caller's vector keeps its order.
    auto sorted = devices;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a->m_nDeviceId < b->m_nDeviceId; });
    for (const auto& device : sorted) {
        const int place = CMainUnitTable::PlaceOf(device->m_nDeviceId);
        // A negative place, or one past the end of the table, counts as not listed, and
        // CompareDevice gets nullptr.
        const bool listed = place >= 0 && place < static_cast<int>(table.size());
        if (listed) {
            inProject[static_cast<size_t>(place)] = true;
        }
        CompareDevice(*device, listed ? &table[static_cast<size_t>(place)] : nullptr, lines);
    }
    for (size_t place = 0; place < table.size(); ++place) {
        if (!inProject[place] && !table[place].IsEmpty()) {
            // Unclaimed places are labelled as place + 1.
            lines.push_back(DeviceLabel(static_cast<int>(place) + 1) + "在主机设备表中，不在工程中");
        }
    }
    return lines;
}
