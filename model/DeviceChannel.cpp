/*
 * Builds a channel whose sample window is sized from the chart span, copies its state field by
 * field, resets it, reports alarms and bounds-checks access to its word parameter table. The
 * atomic members are read with load() during copying, because atomics cannot be assigned directly.
 */
#include "model/DeviceChannel.h"

#include "model/ChartSettings.h"

#include <algorithm>

CDeviceChannel::CDeviceChannel()
    : m_samples(static_cast<uint32_t>(std::max(g_ChartSettings.spanSeconds.load(), 1)))
{
}

CDeviceChannel& CDeviceChannel::operator=(const CDeviceChannel& other)
{
    // Self-assignment returns early and copies nothing.
    if (this == &other) {
        return *this;
    }
    // Each atomic is loaded separately. While the serial worker writes, the copy is a set of
    // per-field values and not one consistent snapshot.
    m_nPV = other.m_nPV.load();
    m_nSV = other.m_nSV.load();
    m_wStatusLow = other.m_wStatusLow.load();
    m_wStatusHigh = other.m_wStatusHigh.load();
    m_reserved = other.m_reserved;
    m_nChannelNo = other.m_nChannelNo;
    m_nStation = other.m_nStation;
    m_bParamsLoaded = other.m_bParamsLoaded.load();
    m_bOnline = other.m_bOnline.load();
    m_bCommError = other.m_bCommError.load();
    m_nErrorCount = other.m_nErrorCount.load();
    m_bCurveVisible = other.m_bCurveVisible;
    m_samples = other.m_samples;
    m_wordItems = other.m_wordItems;
    m_bitItems = other.m_bitItems;
    return *this;
}

void CDeviceChannel::Clear()
{
    for (ParamItem& item : m_wordItems) {
        item.Clear();
    }
    for (ParamItem& item : m_bitItems) {
        item.Clear();
    }
    // Clear leaves the name, owner, curve colour, visibility and sample window untouched.
    m_nStation = 0;
    m_bParamsLoaded = false;
    m_bOnline = false;
    m_bCommError = false;
    m_nErrorCount = 0;
    m_reserved = {};
    m_nPV = 0;
    m_nSV = 0;
    m_wStatusLow = 0;
    m_wStatusHigh = 0;
    m_nChannelNo = 0;
}

bool CDeviceChannel::HasAlarm() const
{
    // Any set bit in the high status word or a nonzero first or second reserved word counts as an
    // alarm.
    return m_wStatusHigh != 0 || m_reserved[0] != 0 || m_reserved[1] != 0;
}

void CDeviceChannel::PushChannelSample(double time, double value)
{
    m_samples.Push(time, value);
}

ParamItem* CDeviceChannel::WordItem(int index)
{
    // Indexes outside 0..255 give null instead of reaching past the array.
    return index >= 0 && index < kParamTableSize ? &m_wordItems[static_cast<size_t>(index)] : nullptr;
}

const ParamItem* CDeviceChannel::WordItem(int index) const
{
    return index >= 0 && index < kParamTableSize ? &m_wordItems[static_cast<size_t>(index)] : nullptr;
}
