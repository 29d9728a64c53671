/*
 * Holds the device dialog's checks and writes apart from its widgets. CheckDeviceEntries picks the
 * field to refuse, and only entries it passes should reach ApplyDeviceEntries. ApplyDeviceEntries
 * copies the matching prototype found by FindPrototypeByModel.
 */
#include "dialogs/DlgAddDeviceValues.h"

#include "model/TextHelpers.h"
#include "platform/Win32Number.h"

DeviceEntryField CheckDeviceEntries(const std::string& name, const std::string& stationText)
{
    if (name.empty()) {
        return DeviceEntryField::NameMissing;
    }
    const std::optional<long> station = ParseWholeNumber(stationText);
    if (!station || *station == 0) {
        return DeviceEntryField::StationMissing;
    }
    // The bounds are compared as long, so "-5" fails the lower bound and, like "300", reports
    // StationTooHigh.
    if (*station < static_cast<long>(kMinDeviceStation) || *station > static_cast<long>(kMaxDeviceStation)) {
        return DeviceEntryField::StationTooHigh;
    }
    return DeviceEntryField::None;
}

std::shared_ptr<const CDevice> FindPrototypeByModel(const std::vector<std::shared_ptr<const CDevice>>& prototypes,
                                                    const std::string& model)
{
    for (const auto& prototype : prototypes) {
        // Null entries are skipped, and with repeated model codes the first match wins.
        if (prototype && prototype->m_strModelCode == model) {
            return prototype;
        }
    }
    return nullptr;
}

void ApplyDeviceEntries(CDevice& device, const std::string& name, const std::string& model,
                        const std::string& stationText, const std::vector<std::shared_ptr<const CDevice>>& prototypes)
{
    if (const auto prototype = FindPrototypeByModel(prototypes, model)) {
        // The copy replaces every field of the device with the prototype's, and the lines below
        // then write the entered values back over it.
        device = *prototype;
    }
    device.SetShowName(name);
    device.SetDeviceName(model);
    device.m_strModelCode = model;
    // The text was already checked to lie in 1..252, so the low byte is the number itself: "17"
    // gives 17.
    device.SetDeviceStation(static_cast<uint8_t>(AtoI32(stationText.c_str()) & 0xFF));
}
