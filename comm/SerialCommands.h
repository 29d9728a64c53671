#pragma once
#include "comm/DeviceOps.h"
#include "comm/SerialCommand.h"

// The eight commands; each runs one device operation inside an open port and records the
// link state in the pool.

// Bus scan: builds the project's devices from the main unit's table.
class CSerialCommandGetMainAllDevice final : public CSerialCommandBase {
public:
    SerialCommandKind Kind() const override { return SerialCommandKind::GetMainAllDevice; }
    COMM_RESULT Execute() override;
};

// Connection test of one device: decimals, then a full poll.
class CSerialCommandReadSinglePlcStatus_MultiChannel final : public CSerialCommandBase {
public:
    SerialCommandKind Kind() const override { return SerialCommandKind::ReadSinglePlcStatus; }
    COMM_RESULT Execute() override;
};

// Batch read of every parameter of a device, with progress messages; shares the bus with
// the monitoring cycles.
class CSerialCommandReadAllReg_MultiChannel final : public CSerialCommandBase {
public:
    SerialCommandKind Kind() const override { return SerialCommandKind::ReadAllReg; }
    COMM_RESULT Execute() override;

private:
    ParamReadState m_read;
};

// Poll of a device, then every used parameter of one of its channels; shares the bus with
// the monitoring cycles.
class CSerialCommandReadSingleChannelRegs_MultiChannel final : public CSerialCommandBase {
public:
    SerialCommandKind Kind() const override { return SerialCommandKind::ReadSingleChannelRegs; }
    COMM_RESULT Execute() override;

private:
    ParamReadState m_read;
};

// Start of monitoring: polls the device (every online device without one) and turns
// the worker's monitoring cycles on when it answers.
class CSerialCommandWatchStart_MultiChannel final : public CSerialCommandBase {
public:
    SerialCommandKind Kind() const override { return SerialCommandKind::WatchStart; }
    COMM_RESULT Execute() override;
};

// One monitoring cycle: PV, SV and status of every channel of every device.
class CSerialCommandReadAllStatus_MultiChannel final : public CSerialCommandBase {
public:
    SerialCommandKind Kind() const override { return SerialCommandKind::ReadAllStatus; }
    COMM_RESULT Execute() override;

    // Set by the worker on a failed cycle: the cycles have failed for the pool's whole
    // failure limit, and monitoring has ended.
    bool m_bMonitoringEnded = false;
    // The cycle that follows a connect: retried after a failure.
    bool m_bAfterConnect = false;
};

// Writes one register once, without retry.
class CSerialCommandWriteReg_MultiChannel final : public CSerialCommandBase {
public:
    SerialCommandKind Kind() const override { return SerialCommandKind::WriteReg; }
    COMM_RESULT Execute() override;
};

// Online check of every device of the project; stoppable between devices (RequestSerialAbort).
class CSerialCommandOnceReadAllPlcConnect_MultiChannel final : public CSerialCommandBase {
public:
    SerialCommandKind Kind() const override { return SerialCommandKind::OnceReadAllPlcConnect; }
    COMM_RESULT Execute() override;
};
