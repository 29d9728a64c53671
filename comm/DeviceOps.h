#pragma once
#include "comm/CommResult.h"

#include <cstdint>

class CDevice;
class CDeviceChannel;
class CommNotifyTarget;

// Device operations: Modbus transactions turned into updates of the device records. They
// run inside a command's Execute on the serial worker, with the port opened by the command,
// and test the port before every transaction. Read failures clear the device's online flag;
// the four device reads also store the code in its last result and clear the pool's
// status-valid flag.

// Most devices the bus can serve: device number n owns the register block (n AND 0xF) << 8,
// and block 0 is the main unit's own table, so a 16th device would share another's block.
constexpr int kMaxTableDevices = 15;

// Whether the main unit's table count (a signed register value) names a table of 0 to 15
// devices.
constexpr bool IsServableTableCount(int count) { return count >= 0 && count <= kMaxTableDevices; }

// Reads the main unit's device table (station 1: count at 0, then model code, channel count
// and a third word at 3i + 1 .. 3i + 3) and builds a device from the profile for each entry
// with at least 2 channels. Once the whole table is read, its devices replace the project's
// (loaded and modified when any was built); a scan that fails leaves the project as it was.
// COMM_READ_ERROR when the count or an entry cannot be read, or the count is outside 0..15
// (refused before any entry is read). `tableCount`, when given, receives the count read
// (-1 when it could not be read).
COMM_RESULT ScanMainDevices(int* tableCount = nullptr);

// The decimal-point, PV, SV or status registers of every channel of the device, in one
// request from its station. PV and SV also go into word items k and 8 + k of channel k.
COMM_RESULT ReadDeviceDecimals(CDevice* device);
COMM_RESULT ReadDevicePV(CDevice* device);
COMM_RESULT ReadDeviceSV(CDevice* device);
COMM_RESULT ReadDeviceStatus(CDevice* device);

// Decimals, PV, SV and status of an online device, stopping at the first failure;
// COMM_PORT_BUSY for a null or offline device.
COMM_RESULT PollDevice(CDevice* device);
// PollDevice of that device; with null, of every online device of the project in list
// order, 10 ms apart, stopping at the first failure (COMM_PORT_BUSY when none is online).
COMM_RESULT PollDevices(CDevice* device);

// Polls the device, then reads every used word item of the channel from the channel's
// station until an abort is requested.
COMM_RESULT ReadChannelParamsAfterPoll(CDevice* device, CDeviceChannel* channel);

// Reads every parameter of every channel of the device (one request per parameter for all
// channels, 100 ms apart) and posts its progress to `notify` until an abort is requested;
// ends with WM_PROGRESS_DONE, also when it was stopped.
COMM_RESULT ReadAllDeviceParams(CDevice* device, CommNotifyTarget* notify);

// One bulk exchange with the main unit: PV, SV and status of every channel of every online
// device of the project. The reply holds one block per entry of the main unit's table (its
// size read from register 0 first when the project does not know it); device number d takes
// block d - 1, and an online device whose number lies past the blocks goes offline.
COMM_RESULT ReadAllStatusBlock();
// ReadAllStatusBlock, then the pool's status-valid flag tells whether it succeeded.
COMM_RESULT ReadAllStatusCycle();

// The decimal-point read of every device, 10 ms apart; each device's online flag follows
// its result. Returns the last result (COMM_PORT_BUSY for an empty project).
COMM_RESULT CheckAllDevicesOnline();
