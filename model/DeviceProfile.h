#pragma once
#include <cstdint>
#include <memory>
#include <string>

class CDevice;
class CProject;

// "devices/QM-6.xml" beside the executable.
std::string DeviceProfilePath();

// Fills `device` (whose register base and channel count are set) and the process-wide
// serial settings from the profile file. False when the file cannot be read, is not
// well-formed, or lacks Device, PORTSETTING or (for a device with channels) System.
bool ReadDeviceProfile(const std::string& path, CDevice& device);

// Builds the device that the main unit lists at place `deviceNumber` (1-based) from the
// profile, appends it to the project and marks the project loaded and modified. Null for
// fewer than 2 channels or an unreadable profile; channel counts above 8 are clamped.
std::shared_ptr<CDevice> CreateDeviceFromProfile(uint32_t deviceNumber, CProject& project, uint16_t modelCode,
                                                 uint16_t channelCount);
