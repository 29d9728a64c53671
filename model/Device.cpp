/*
 * Implements CDevice. Construction links the 8 channel records back to the device and numbers them
 * 1 to 8, assignment copies settings and live values field by field, and per-channel stamps record
 * when values were last read. The free helpers scale a raw register by 10 to the power of its
 * decimal count.
 */
#include "model/Device.h"

#include "model/SeriesColors.h"

#include <algorithm>
#include <cstdio>

CDevice::CDevice()
{
    // Every stamp starts as never read, so TakeChannelReading gives nothing before the first
    // NoteValuesRead.
    ForgetValuesRead();
    for (uint32_t i = 0; i < kMaxChannels; ++i) {
        CDeviceChannel& channel = m_channels[i];
        channel.m_pDevice = this;
        // The number and station are assigned after Clear, so whatever Clear leaves in them is
        // replaced.
        channel.Clear();
        channel.m_nChannelNo = static_cast<uint16_t>(i + 1);
        channel.m_nStation = 1;
    }
}

CDevice& CDevice::operator=(const CDevice& other)
{
    if (this == &other) {
        return *this;
    }
    m_nChannelCount = other.m_nChannelCount;
    m_nMaxWord = other.m_nMaxWord;
    m_nMaxBit = other.m_nMaxBit;
    m_nDeviceId = other.m_nDeviceId;
    m_nDptAddr = other.m_nDptAddr;
    m_nAddrType = other.m_nAddrType;
    m_strDeviceName = other.m_strDeviceName;
    m_strModelCode = other.m_strModelCode;
    m_nStation = other.m_nStation;
    m_nStationAddr = other.m_nStationAddr;
    m_nPVAddr = other.m_nPVAddr;
    m_nSVAddr = other.m_nSVAddr;
    m_nStatusAddr = other.m_nStatusAddr;
    m_nAddrBase = other.m_nAddrBase;
    // Atomics are copied through load() because atomics themselves cannot be copied.
    m_nLastResult = other.m_nLastResult.load();
    m_bOnline = other.m_bOnline.load();
    m_nIndex = other.m_nIndex;
    m_dRangeLow = other.m_dRangeLow;
    m_dRangeHigh = other.m_dRangeHigh;
    m_bChannelUsed = other.m_bChannelUsed;
    for (uint32_t i = 0; i < kMaxChannels; ++i) {
        m_channels[i] = other.m_channels[i];
        m_decimals[i] = other.m_decimals[i].load();
    }
    m_pvAddrs = other.m_pvAddrs;
    return *this;
}

void CDevice::NoteValuesRead(uint32_t channels, std::chrono::steady_clock::time_point when)
{
    for (uint32_t k = 0; k < kMaxChannels; ++k) {
        // Example: with channels 3, records 0 to 2 get `when` and records 3 to 7 become never
        // read, so no channel beyond the polled count keeps an old stamp.
        m_channelReadAt[k] = k < channels ? when.time_since_epoch().count() : kValueNeverRead;
    }
}

std::chrono::steady_clock::rep CDevice::ChannelReadAt(uint32_t k) const
{
    // An out-of-range index reads as never read instead of indexing past the array.
    return k < kMaxChannels ? m_channelReadAt[k].load() : kValueNeverRead;
}

void CDevice::ForgetValuesRead()
{
    for (auto& readAt : m_channelReadAt) {
        readAt = kValueNeverRead;
    }
}

void CDevice::SetDeviceStation(uint8_t station)
{
    m_nStation = station;
    int used = 0;
    for (uint32_t k = 0; k < kMaxChannels; ++k) {
        // Unused channels keep their station and colour. Used ones take colours in order of use,
        // so if channels 0 and 2 are used they get colours 0 and 1, wrapping after
        // kSeriesColorCount.
        if (!m_bChannelUsed[k]) {
            continue;
        }
        m_channels[k].m_nStation = station;
        m_channels[k].m_crCurve = g_SeriesColors[used % kSeriesColorCount];
        ++used;
    }
}

void CDevice::SetChannelCount(uint32_t count)
{
    // Example: a count of 12 becomes 8.
    m_nChannelCount = std::min(count, kMaxChannels);
}

void CDevice::ResizeSampleWindows(uint32_t capacity)
{
    for (uint32_t i = 0; i < m_nChannelCount && i < kMaxChannels; ++i) {
        SampleWindow& window = m_channels[i].m_samples;
        if (window.capacity != capacity) {
            window.Reset(capacity);
        }
    }
}

double ScaleRawValue(int16_t raw, uint16_t decimals)
{
    double divisor = 1;
    // Example: 2 decimals give a divisor of 100, so raw 1234 scales to 12.34.
    for (uint16_t i = 0; i < decimals; ++i) {
        divisor *= 10;
    }
    return raw / divisor;
}

std::string FormatRawValue(int16_t raw, uint16_t decimals)
{
    char text[64];
    if (decimals > 0) {
        // Example: raw -56 with 1 decimal prints "-5.6"; with 0 decimals the raw integer is
        // printed as is.
        std::snprintf(text, sizeof text, "%.*f", static_cast<int>(decimals), ScaleRawValue(raw, decimals));
    } else {
        std::snprintf(text, sizeof text, "%d", raw);
    }
    return text;
}

std::string CDevice::FormatChannelPV(uint32_t index) const
{
    return index < kMaxChannels ? FormatRawValue(m_channels[index].m_nPV, m_decimals[index]) : std::string();
}

std::string CDevice::FormatChannelSV(uint32_t index) const
{
    return index < kMaxChannels ? FormatRawValue(m_channels[index].m_nSV, m_decimals[index]) : std::string();
}

double CDevice::GetChannelPV(uint32_t index) const
{
    if (index >= kMaxChannels) {
        return 0;
    }
    return static_cast<float>(ScaleRawValue(m_channels[index].m_nPV, m_decimals[index]));
}

double CDevice::GetChannelSV(uint32_t index) const
{
    return index < kMaxChannels ? ScaleRawValue(m_channels[index].m_nSV, m_decimals[index]) : 0;
}
