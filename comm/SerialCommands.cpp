#include "comm/SerialCommands.h"

#include "comm/DeviceOps.h"
#include "comm/DeviceOpsPort.h"
#include "comm/ModbusMaster.h"
#include "comm/SerialCommandPool.h"
#include "model/Device.h"
#include "model/Project.h"

COMM_RESULT CSerialCommandGetMainAllDevice::Execute()
{
    OpenCommandPort();
    const UserActionRequests retried(m_failure);
    const COMM_RESULT result = ScanMainDevices(&m_tableReport);
    GetSerialCommandPool().SetLinkOnline(result == COMM_OK);
    CloseCommandPort();
    PostLinkStateChanged();
    return result;
}

COMM_RESULT CSerialCommandReadSinglePlcStatus_MultiChannel::Execute()
{
    OpenCommandPort();
    COMM_RESULT result = ReadDeviceDecimals(m_pDevice.get());
    if (result == COMM_OK) {
        result = PollDevice(m_pDevice.get());
        GetSerialCommandPool().SetLinkOnline(result == COMM_OK);
        m_pDevice->m_bOnline = result == COMM_OK;
    } else {
        GetSerialCommandPool().SetLinkOnline(false);
        if (m_pDevice) {
            m_pDevice->m_bOnline = false;
        }
    }
    CloseCommandPort();
    PostLinkStateChanged();
    return result;
}

COMM_RESULT CSerialCommandReadAllReg_MultiChannel::Execute()
{
    CSerialCommandPool& pool = GetSerialCommandPool();
    OpenCommandPort();
    const UserActionRequests retried(m_failure);
    if (!m_read.started) {
        const COMM_RESULT decimals = ReadDeviceDecimals(m_pDevice.get());
        if (decimals != COMM_OK) {
            pool.SetLinkOnline(false);
        }
        if (decimals == COMM_TIMEOUT) {
            m_read.result = decimals;  // a device that does not answer ends the read at once
        }
        pool.ClearSerialAbort();
        pool.SetSerialBusy(true);
    }
    const COMM_RESULT result = ReadAllDeviceParams(m_pDevice.get(), m_pNotify.get(), &m_read);
    m_bGaveWay = !m_read.done;
    if (m_read.done) {
        if (result != COMM_OK) {
            pool.SetLinkOnline(false);
        }
        pool.SetSerialBusy(false);
    }
    CloseCommandPort();
    return result;
}

COMM_RESULT CSerialCommandReadSingleChannelRegs_MultiChannel::Execute()
{
    if (!m_pDevice || m_pChannel == nullptr) {
        return COMM_PORT_BUSY;
    }
    CSerialCommandPool& pool = GetSerialCommandPool();
    OpenCommandPort();
    const UserActionRequests retried(m_failure);
    if (!m_read.started) {
        pool.ClearSerialAbort();
        pool.SetSerialBusy(true);
    }
    const COMM_RESULT result = ReadChannelParamsAfterPoll(m_pDevice.get(), m_pChannel, &m_read);
    m_bGaveWay = !m_read.done;
    if (m_read.done) {
        if (result != COMM_OK) {
            pool.SetLinkOnline(false);
            m_pDevice->m_bOnline = false;
        }
        pool.SetSerialBusy(false);
    }
    CloseCommandPort();
    return result;
}

COMM_RESULT CSerialCommandWatchStart_MultiChannel::Execute()
{
    CSerialCommandPool& pool = GetSerialCommandPool();
    OpenCommandPort();
    const UserActionRequests retried(m_failure);
    PostLinkStateChanged();
    g_Project.m_table.MarkStale();  // the first cycle reads the table and the decimal points again
    ResetDeviceConfirmations();
    pool.SetWatchEnabled(true);
    // A device the main unit's table does not serve is not read: the start polls the others.
    CDevice* device = m_pDevice && g_Project.ServedChannelsOf(*m_pDevice) > 0 ? m_pDevice.get() : nullptr;
    if (ReadDeviceDecimals(device) != COMM_OK) {
        pool.SetWatchEnabled(false);
        pool.SetLinkOnline(false);
    }
    const COMM_RESULT result = PollDevices(device);
    if (result == COMM_OK) {
        NoteDevicesConfirmedByPoll(device);
    }
    pool.SetWatchEnabled(result == COMM_OK);
    pool.SetLinkOnline(result == COMM_OK);
    CloseCommandPort();
    PostLinkStateChanged();
    return result;
}

COMM_RESULT CSerialCommandReadAllStatus_MultiChannel::Execute()
{
    OpenCommandPort();
    const COMM_RESULT result = ReadAllStatusCycle(&m_tableReport);
    GetSerialCommandPool().SetLinkOnline(result == COMM_OK);
    CloseCommandPort();
    return result;
}

COMM_RESULT CSerialCommandWriteReg_MultiChannel::Execute()
{
    OpenCommandPort();
    const UserActionRequests retried(m_failure);
    COMM_RESULT result = COMM_PORT_BUSY;
    if (IsCommPortUsable()) {
        result = ModbusWriteRegister(static_cast<uint8_t>(m_nStation), static_cast<uint16_t>(m_nAddress), m_wValue,
                                     &m_failure.exceptionCode);
    }
    // A new decimal point holds from the next cycle on: the values read before it are not
    // logged with it. A write whose reply was lost or late may have been applied all the same,
    // and a scale that could not be read back is read by the next cycle before its values.
    if (m_pDevice && IsDecimalPointAddress(*m_pDevice, m_nAddress)) {
        m_pDevice->ForgetValuesRead();
        if (result != COMM_OK || ReadDeviceDecimals(m_pDevice.get()) != COMM_OK) {
            DoubtDeviceScale(*m_pDevice);
        }
    }
    // A refusal is an answer: the link stands.
    GetSerialCommandPool().SetLinkOnline(result == COMM_OK || m_failure.exceptionCode != 0);
    CloseCommandPort();
    PostLinkStateChanged();
    return result;
}

COMM_RESULT CSerialCommandOnceReadAllPlcConnect_MultiChannel::Execute()
{
    CSerialCommandPool& pool = GetSerialCommandPool();
    OpenCommandPort();
    pool.ClearSerialAbort();
    pool.SetLinkOnline(false);
    PostLinkStateChanged();
    pool.SetSerialBusy(true);
    const COMM_RESULT result = CheckAllDevicesOnline(&m_tableReport, m_pNotify.get());
    pool.SetSerialBusy(false);
    pool.SetLinkOnline(result == COMM_OK);
    CloseCommandPort();
    PostLinkStateChanged();
    return result;
}
