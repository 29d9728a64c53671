/*
 * Builds devices with known readings for page tests and a temporary program folder that holds the
 * LED panel picture.
 */
#include "LedTestDevices.h"

#include "platform/ModuleDir.h"

#include <filesystem>

std::shared_ptr<CDevice> MakeTestDevice(int deviceId, uint32_t channels, bool online)
{
    auto device = std::make_shared<CDevice>();
    device->m_nDeviceId = deviceId;
    device->SetChannelCount(channels);
    device->SetShowName("QM6-" + std::to_string(deviceId));
    device->m_bOnline = online;
    // Fills every channel slot, not only the first `channels` of them.
    for (uint32_t k = 0; k < kMaxChannels; ++k) {
        device->m_decimals[k] = 1;
        device->m_channels[k].m_nPV = static_cast<int16_t>(200 + k);
        device->m_channels[k].m_nSV = static_cast<int16_t>(300 + k);
    }
    device->NoteValuesRead(channels);
    return device;
}

// The picture is copied before the folder override is set; the destructor clears it.
LedPanelFolder::LedPanelFolder()
{
    std::filesystem::create_directories(m_folder.File("pages"));
    std::filesystem::copy_file(TERVANA_SOURCE_DIR "/resources/pages/LedPanel.png", m_folder.File("pages/LedPanel.png"));
    SetModuleDirOverride(m_folder.Path());
}

LedPanelFolder::~LedPanelFolder()
{
    SetModuleDirOverride({});
}
