#pragma once
#include "comm/CommResult.h"
#include "comm/TableReport.h"
#include "model/MainUnitTable.h"

#include <cstdint>
#include <vector>

class CDevice;
class CDeviceChannel;
class CommNotifyTarget;

// Device operations: Modbus transactions turned into updates of the device records. They
// run inside a command's Execute on the serial worker, with the port opened by the command,
// and test the port before every transaction. Read failures clear the device's online flag;
// the four device reads also store the code in its last result and clear the pool's
// status-valid flag.

// Reads the main unit's table whole (station 1): the count at register 0 (unsigned), then
// every entry in one request. The failed read's code when either read fails; COMM_READ_ERROR
// when the count is outside 0..15 (refused before any entry is read, and named in the report
// when one is given).
COMM_RESULT ReadMainUnitTable(std::vector<MainUnitEntry>& entries, TableReport* report);

// The connect step: reads the table whole and keeps it as the project's, takes every device
// the table does not serve offline, and puts how the table differs from the project into
// the report. A table that cannot be read changes nothing.
COMM_RESULT ConnectMainUnitTable(TableReport* report);

// One read of the count and every entry of the table the project holds: `unchanged` tells
// whether the main unit lists exactly that table still.
COMM_RESULT CheckMainUnitTable(bool& unchanged);

// Reads the main unit's device table and builds a device from the profile for each entry
// with at least 2 channels (the entry's third word becoming its last result). Once the whole
// table is read, its devices replace the project's (loaded and modified when any was built)
// and the table is the project's; a scan that fails leaves the project as it was.
COMM_RESULT ScanMainDevices(TableReport* report = nullptr);

// The decimal-point, PV, SV or status registers of every channel of the device, in one
// request from its station. PV and SV also go into word items k and 8 + k of channel k.
COMM_RESULT ReadDeviceDecimals(CDevice* device);
// ReadDeviceDecimals, leaving the device's online flag as it was (a monitoring cycle tells it
// at its end).
COMM_RESULT ReadDeviceDecimalsKeepingOnline(CDevice& device);
// The device's served decimal points from the late reply to its read that timed out, when it
// came meanwhile (ModbusTakeLateRead); false when none came.
bool TakeLateDeviceDecimals(CDevice& device);
// Whether `address` is the decimal-point register of one of the device's channels.
bool IsDecimalPointAddress(const CDevice& device, int address);
COMM_RESULT ReadDevicePV(CDevice* device);
COMM_RESULT ReadDeviceSV(CDevice* device);
COMM_RESULT ReadDeviceStatus(CDevice* device);

// Decimals, PV, SV and status of an online device, stopping at the first failure;
// COMM_PORT_BUSY for a null or offline device.
COMM_RESULT PollDevice(CDevice* device);
// PollDevice of that device; with null, of every online device of the project in list
// order, 10 ms apart, stopping at the first failure (COMM_PORT_BUSY when none is online).
COMM_RESULT PollDevices(CDevice* device);

// Where a long read of parameters stands when it gives way to a monitoring cycle between two
// of its requests (MonitoringCycleDue); the read goes on from there when it is run again.
struct ParamReadState {
    bool started = false;
    bool done = false;
    int next = 0;                      // the next word item index
    COMM_RESULT result = COMM_PORT_BUSY;  // of the last read
};

// Polls the device, then reads every used word item of the channel from the channel's
// station until an abort is requested or a read times out. With a `state`, gives way when a
// monitoring cycle is due (state->done stays false).
COMM_RESULT ReadChannelParamsAfterPoll(CDevice* device, CDeviceChannel* channel, ParamReadState* state = nullptr);

// Reads every parameter of every channel of the device (one request per parameter for all
// channels, 100 ms apart; while monitoring, in the bus time the cycles leave) and posts its
// progress to `notify` until an abort is requested or a read times out; ends with WM_PROGRESS_DONE, also when it was stopped. With a `state`, gives
// way when a monitoring cycle is due (state->done stays false); a state whose result is
// already a time-out ends the read without a request.
COMM_RESULT ReadAllDeviceParams(CDevice* device, CommNotifyTarget* notify, ParamReadState* state = nullptr);

// One monitoring cycle: one bulk exchange with the main unit for PV, SV and status of every
// channel its table serves, after the confirmations that are due (DeviceConfirmations.h) and
// fit the bus time the last reading leaves. When the table is not current (not yet read, or
// its check got no answer) the table is read whole with the decimal points of every device it
// serves; a table check that finds it changed does the same. Its differences, and the devices
// it lists again, go into the report. A table that serves none of the project's devices fails
// the cycle. The reply holds one block per entry of the table; device number d takes block
// d - 1, and its values count as read when the reply began. A device comes online with the
// values of its served channels (the parameter list's PV and SV included) when the table
// serves it, it is trusted, and a block that shows a sign of change (BlockSigns.h) passes the
// confirmation made at once; every other goes offline and keeps nothing of the block. A device's
// online flag changes only there, at the cycle's end: a confirmation that is not answered in
// time leaves it as it was (its answer may still come while the bulk reply is awaited). A failed
// bulk exchange takes every device offline (nothing of it is shown or logged); a reply that may
// still come is listened for by the next cycle, before anything is sent, until its bulk request
// must go out (with no reading to follow, as long as a reply takes); one that came damaged has
// the table checked as soon as the bus time allows, first of all after a second one in a row. A confirmation
// that goes unanswered ends the cycle's confirmations. While monitoring, a cycle that leaves every
// device offline fails too (the main unit answered for none).
COMM_RESULT ReadAllStatusBlock(TableReport* report = nullptr);
// Every device's block trusted again, nothing confirmed yet and no late reply watched for: a
// start of monitoring and a connect read every device anew.
void ResetDeviceConfirmations();
// The devices a start of monitoring polled (`device`, or every one with null) answered a direct
// read of their served decimal points just now: each one online and served counts as confirmed,
// so the first cycle need not read them again before its bulk request.
void NoteDevicesConfirmedByPoll(const CDevice* device);
// A decimal point of the device may have changed without being read (a write whose reply was
// lost): its values count as unread, and the next cycle reads its decimal points before it
// takes its block again.
void DoubtDeviceScale(CDevice& device);
// Whether a long user read should give way to a monitoring cycle before its next request:
// monitoring is on and the request would delay the next bulk reading past the span that
// keeps a reading in every second (the pool's CycleDue before the first reading).
bool MonitoringCycleDue();
// ReadAllStatusBlock, then the pool's status-valid flag tells whether it succeeded.
COMM_RESULT ReadAllStatusCycle(TableReport* report = nullptr);

// The connect: the table read whole (see ConnectMainUnitTable; a failed read is retried once,
// and a second failure, marked in the report, takes every device offline and returns its code),
// then the decimal-point read
// of every device the table serves, 10 ms apart, each device's online flag following its
// result; posts WM_CONNECT_PROGRESS (i, N) before each device to `notify` when given. Ends
// early, with COMM_PORT_BUSY, when an abort is requested. Returns the last read's result
// (COMM_PORT_BUSY when no device was read).
COMM_RESULT CheckAllDevicesOnline(TableReport* report = nullptr, CommNotifyTarget* notify = nullptr);
