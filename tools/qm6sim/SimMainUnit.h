#pragma once
#include "SimRegisters.h"
#include "comm/ModbusFrames.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Most devices the table may list: their entries fill the register space below 0x10000.
constexpr long kMaxSimDevices = 21845;

struct SimDeviceSetup {
    uint16_t modelCode = 0x0608;
    int channels = 8;  // 0..8; a table entry of 0 or 1 channels is listed but not built by a scan
    uint16_t tableWord = 0;  // third word of the device's scan table entry
};

// One simulated instrument: its register block and the temperatures behind its PVs.
struct SimDevice {
    int number = 0;
    SimDeviceSetup setup;
    bool answering = true;
    // While it does not answer, the main unit sends the block it last had of it (instead of zeros).
    bool repeatsLastBlock = false;
    std::array<uint8_t, kBulkBlockSize> lastBlock{};
    std::array<uint16_t, simreg::kBlockSize> registers{};
    std::array<double, simreg::kChannels> temperature{};  // the raw PV is this at the decimal point in force
    std::array<bool, simreg::kChannels> pvPinned{};
};

// The main unit at one station with its devices: answers 03 reads of the scan table and
// the device blocks, 0x10 writes into the blocks and the 0x67 bulk status. PVs approach
// their SV with a slow wander and a little noise unless frozen or pinned by a write.
class SimMainUnit {
public:
    // With `refusePastEntry`, reads of a device's PV, SV, decimal-point or status registers of
    // channels past its table entry are refused with exception 02, as some main units do.
    SimMainUnit(uint8_t station, const std::vector<SimDeviceSetup>& devices, bool frozen, unsigned seed,
                bool refusePastEntry = false);

    uint8_t Station() const { return m_station; }
    size_t DeviceCount() const { return m_devices.size(); }

    // The reply to one request frame with a good CRC, or nothing when the unit stays silent
    // (another station, a device that stopped answering).
    std::vector<uint8_t> Handle(const std::vector<uint8_t>& request, double nowSeconds);

    // Control of the simulation; false with `error` set for a device, channel or offset
    // that does not exist. Setting a PV register pins that PV at the value.
    bool SetRegister(int device, int offset, uint16_t value, std::string& error);
    bool SetAlarmBits(int device, int channel, uint8_t bits, std::string& error);
    bool SetAnswering(int device, bool answering, std::string& error);
    // The device stops answering and the main unit repeats its last block from now on.
    bool RepeatLastBlock(int device, std::string& error);
    // The table lists `devices` devices from now on: new ones are set up as the last one was.
    void ResizeTable(size_t devices);
    // The channel count that device's table entry lists (and its bulk block holds).
    bool SetEntryChannels(int device, int channels, std::string& error);

private:
    void AppendDevice(const SimDeviceSetup& setup);
    SimDevice* DeviceAt(int number, std::string& error);
    // The device whose block holds `address`, null when none.
    SimDevice* DeviceForAddress(uint16_t address);
    bool ReadRegister(uint16_t address, uint16_t& value);
    // A channel register of the device past the channels its entry lists.
    static bool IsPastEntry(const SimDevice& device, uint16_t address);
    void Advance(double nowSeconds);
    static void RefreshChannel(SimDevice& device, int channel);
    // A register written by a request or a control line, as the instrument takes it: a PV
    // stays put at its value; a new decimal point keeps the channel's temperature and SV and
    // scales their raw values by it.
    static void StoreRegister(SimDevice& device, int offset, uint16_t value);
    static void FillBlock(const SimDevice& device, uint8_t* block);

    std::vector<uint8_t> ReadRegisters(const std::vector<uint8_t>& request);
    std::vector<uint8_t> WriteRegisters(const std::vector<uint8_t>& request);
    std::vector<uint8_t> ReadAllDevices();
    std::vector<uint8_t> Exception(uint8_t function, uint8_t code) const;

    uint8_t m_station;
    bool m_frozen;
    bool m_refusePastEntry;
    std::vector<SimDevice> m_devices;
    std::mt19937 m_random;
    double m_lastSeconds = -1;
};

// The exception codes the unit answers with.
constexpr uint8_t kIllegalFunction = 0x01;
constexpr uint8_t kIllegalAddress = 0x02;
constexpr uint8_t kIllegalValue = 0x03;
