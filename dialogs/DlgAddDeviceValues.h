#pragma once
#include "model/Device.h"

#include <memory>
#include <string>
#include <vector>

// The stations the device dialog takes: 0 is the bus's broadcast address, never a device's.
constexpr unsigned kMinDeviceStation = 1;
constexpr unsigned kMaxDeviceStation = 252;

// The entry a check of the device dialog refused, None when all pass.
enum class DeviceEntryField { None, NameMissing, StationMissing, StationTooHigh };

// Checks in dialog order: a name; a station that is a decimal whole number other than 0
// (StationMissing for an empty text, any other text, or 0); and a station not above 252
// as an unsigned number, so a negative one is refused too.
DeviceEntryField CheckDeviceEntries(const std::string& name, const std::string& stationText);

// The prototype whose model code equals `model`, or null.
std::shared_ptr<const CDevice> FindPrototypeByModel(const std::vector<std::shared_ptr<const CDevice>>& prototypes,
                                                    const std::string& model);

// Writes checked entries into the device: the model data of the prototype of that model
// when there is one (the display name is kept by the copy), then display name, device
// name and model code, and the station (low 8 bits) with the used channels' stations and
// curve colours.
void ApplyDeviceEntries(CDevice& device, const std::string& name, const std::string& model,
                        const std::string& stationText, const std::vector<std::shared_ptr<const CDevice>>& prototypes);
