#pragma once
#include <cstdint>
#include <map>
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

// The permission the profile gives each of its parameters, by the parameter's number (its
// ADDR, that of channel 0); empty when the file cannot be read.
std::map<int, int> ReadProfilePermissions(const std::string& path);
// The permission the profile gives the parameter at table place `offset` of channel
// `channel` (channel k finds each parameter k places further on, except the shared one); 0
// where the profile names none.
int ProfilePermissionAt(const std::map<int, int>& permissions, int offset, uint32_t channel);

// Builds the device that the main unit lists at place `deviceNumber` (1-based) from the
// profile, appends it to the project and marks the project loaded and modified. Null for
// fewer than 2 channels or an unreadable profile; channel counts above 8 are clamped.
std::shared_ptr<CDevice> CreateDeviceFromProfile(uint32_t deviceNumber, CProject& project, uint16_t modelCode,
                                                 uint16_t channelCount);
