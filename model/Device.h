#pragma once
#include "model/DeviceChannel.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

constexpr uint32_t kMaxChannels = 8;
// CDevice::ChannelReadAt of a channel that holds no value read.
constexpr auto kValueNeverRead = std::numeric_limits<std::chrono::steady_clock::rep>::min();

// One temperature controller on the bus: identity, station and register addresses, channel
// count, per-channel decimal counts, online state, live-curve range and its 8 channels.
// A device is neither copied nor moved (its channels point back at it); a dialog edits one
// by assigning another record to it.
class CDevice {
public:
    CDevice();
    CDevice(const CDevice&) = delete;
    CDevice& operator=(const CDevice& other);

    std::string GetDeviceName() const { return m_strDeviceName; }
    void SetDeviceName(const std::string& name) { m_strDeviceName = name; }
    std::string GetShowName() const { return m_strShowName; }
    void SetShowName(const std::string& name) { m_strShowName = name; }

    // Sets the station of the device and of its used channels, which also take the curve
    // colours in order.
    void SetDeviceStation(uint8_t station);
    // Channels in use, clamped to the 8 channel records.
    void SetChannelCount(uint32_t count);
    void ResizeSampleWindows(uint32_t capacity);

    // Channel values scaled by the channel's decimal count; empty text / 0 for an index of 8 or more.
    std::string FormatChannelPV(uint32_t index) const;
    std::string FormatChannelSV(uint32_t index) const;
    double GetChannelPV(uint32_t index) const;
    double GetChannelSV(uint32_t index) const;

    // A poll or monitoring cycle has just read the values of the first `channels` channels,
    // on the table and decimal points in force; the others hold none read.
    void NoteValuesRead(uint32_t channels, std::chrono::steady_clock::time_point when = std::chrono::steady_clock::now());
    // Steady-clock time at which channel k's value was last read; kValueNeverRead when it
    // holds none (values carried over are not measured).
    std::chrono::steady_clock::rep ChannelReadAt(uint32_t k) const;
    // The values held may not be the instrument's any more (its scale changed, or may have):
    // none counts as read.
    void ForgetValuesRead();

    uint32_t m_nChannelCount = 0;
    int m_nMaxWord = 0;
    int m_nMaxBit = 0;
    int m_nDeviceId = 0;
    int m_nDptAddr = 0;
    int m_nAddrType = 0;
    std::vector<uint16_t> m_pvAddrs;
    // Decimal places of each channel; every channel record has an entry, 0 until read.
    std::array<std::atomic<uint16_t>, kMaxChannels> m_decimals{};
    std::string m_strDeviceName;
    std::string m_strShowName;
    std::string m_strModelCode;
    std::array<bool, kMaxChannels> m_bChannelUsed{};
    std::array<CDeviceChannel, kMaxChannels> m_channels;
    std::atomic<bool> m_bOnline{false};
    // Steady-clock time of the last read of each channel's value (NoteValuesRead); never copied.
    std::array<std::atomic<std::chrono::steady_clock::rep>, kMaxChannels> m_channelReadAt;
    int m_nIndex = -1;
    std::atomic<int> m_nLastResult{1};
    uint16_t m_nStation = 1;
    uint16_t m_nStationAddr = 0;
    uint16_t m_nPVAddr = 0;
    uint16_t m_nSVAddr = 0;
    uint16_t m_nStatusAddr = 0;
    uint16_t m_nAddrBase = 0;
    double m_dRangeLow = 0;
    double m_dRangeHigh = 0;
};

// A raw 16-bit register scaled by 10^decimals, and as text with that many decimals.
double ScaleRawValue(int16_t raw, uint16_t decimals);
std::string FormatRawValue(int16_t raw, uint16_t decimals);
