#pragma once
#include "TempDir.h"
#include "model/Device.h"

#include <memory>

// A device for the page tests: its id, channel count, online flag and one decimal per
// channel; channel k reads PV 200 + k and SV 300 + k (20.k and 30.k), read on that scale.
std::shared_ptr<CDevice> MakeTestDevice(int deviceId, uint32_t channels, bool online);

// Points the executable's folder at a temporary copy holding the LED panel picture.
class LedPanelFolder {
public:
    LedPanelFolder();
    ~LedPanelFolder();

private:
    TempDir m_folder;
};
