#pragma once
#include "model/ParamItem.h"
#include "model/SampleWindow.h"
#include "platform/ColorRef.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

class CDevice;

constexpr int kParamTableSize = 256;
// The one register offset that every channel of a device shares instead of taking its own.
constexpr int kSharedParamOffset = 0x88;

// One measuring channel of a device: its parameter tables, the last PV, SV and status read
// from the bus, its curve settings and its sample window. Values that the serial worker
// writes while other threads read them are atomic.
class CDeviceChannel {
public:
    CDeviceChannel();
    CDeviceChannel(const CDeviceChannel&) = delete;
    CDeviceChannel& operator=(const CDeviceChannel& other);

    void Clear();
    std::string GetName() const { return m_strName; }
    bool HasAlarm() const;
    void PushChannelSample(double time, double value);

    // Word parameter at a table index, or null outside 0..255.
    ParamItem* WordItem(int index);
    const ParamItem* WordItem(int index) const;

    std::array<ParamItem, kParamTableSize> m_wordItems;
    std::array<ParamItem, kParamTableSize> m_bitItems;
    std::atomic<int16_t> m_nPV{0};
    std::atomic<int16_t> m_nSV{0};
    std::atomic<uint16_t> m_wStatusLow{0};   // output state
    std::atomic<uint16_t> m_wStatusHigh{0};  // alarm bits 0..6
    std::string m_strName;
    uint32_t m_nStation = 0;
    uint16_t m_nChannelNo = 0;  // 1..8
    std::array<int32_t, 9> m_reserved{};
    std::atomic<bool> m_bParamsLoaded{false};
    std::atomic<bool> m_bOnline{false};
    std::atomic<bool> m_bCommError{false};
    std::atomic<int32_t> m_nErrorCount{0};
    CDevice* m_pDevice = nullptr;  // owner, not owned
    COLORREF m_crCurve = 0;
    SampleWindow m_samples;
    bool m_bCurveVisible = true;
};
