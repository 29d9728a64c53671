#include "comm/DeviceOps.h"

#include "comm/BlockSigns.h"
#include "comm/DeviceConfirmations.h"
#include "comm/DeviceOpsPort.h"
#include "comm/ModbusMaster.h"
#include "comm/ModbusTiming.h"
#include "comm/SerialCommandPool.h"
#include "framework/Messages.h"
#include "model/Device.h"
#include "model/Project.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>
#include <vector>

namespace {

constexpr std::chrono::milliseconds kOnlineCheckPause{10};

uint16_t BigEndianWord(const uint8_t* bytes)
{
    return static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
}

// One device's block of the bulk reply: PV at 2k, SV at 16 + 2k, status at 32 + 2k
// (alarm byte first), each big-endian.
void StoreBlock(CDevice& device, const uint8_t* block, uint32_t channels)
{
    for (uint32_t k = 0; k < channels; ++k) {
        CDeviceChannel& channel = device.m_channels[k];
        const auto pv = static_cast<int16_t>(BigEndianWord(block + kBulkPvOffset + 2 * k));
        const auto sv = static_cast<int16_t>(BigEndianWord(block + kBulkSvOffset + 2 * k));
        channel.m_nPV = pv;
        channel.m_nSV = sv;
        // The parameter list's PV and SV rows show what the cycle read.
        channel.WordItem(static_cast<int>(k))->value = pv;
        channel.WordItem(static_cast<int>(kMaxChannels + k))->value = sv;
        channel.m_wStatusHigh = block[kBulkStatusOffset + 2 * k];
        channel.m_wStatusLow = block[kBulkStatusOffset + 2 * k + 1];
    }
}

void TakeOnlineDevicesOffline()
{
    for (const auto& device : g_Project.Devices()) {
        device->m_bOnline = false;
    }
}

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Which devices' blocks the cycles trust and what they confirm, the last block of each
// device, and when the last bulk reply began; kept by the serial worker, which alone runs
// the cycles.
CDeviceConfirmations g_confirmations;
CBlockHistory g_blocks;
std::optional<Clock::time_point> g_lastReadAt;
// Bulk replies in a row that came damaged (heard, not whole or not right).
int g_damagedBulkInARow = 0;

// Readings follow each other no further apart than this, so that every beat of the second
// finds one of its own: confirmations take only the bus time the bulk exchange leaves.
constexpr milliseconds kReadingSpan{950};
// Beyond its time on the wire, what one short exchange with a prompt station is reckoned to take
// (its turn-around, when the station has shown a longer one).
constexpr milliseconds kExchangeOverhead{5};

bool Contains(const std::vector<int>& numbers, int number)
{
    return std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

std::vector<int> ServedDeviceNumbers(const std::vector<std::shared_ptr<CDevice>>& devices)
{
    std::vector<int> numbers;
    for (const auto& device : devices) {
        if (g_Project.ServedChannelsOf(*device) > 0) {
            numbers.push_back(device->m_nDeviceId);
        }
    }
    return numbers;
}

std::array<uint16_t, kMaxChannels> DecimalsOf(const CDevice& device)
{
    std::array<uint16_t, kMaxChannels> decimals{};
    for (uint32_t k = 0; k < kMaxChannels; ++k) {
        decimals[k] = device.m_decimals[k];
    }
    return decimals;
}

struct Confirmation {
    COMM_RESULT result = COMM_OK;
    bool scaleChanged = false;
};

// A device's decimal points read directly: its confirmation. Values read on another scale
// than the one read now are forgotten by the read. The device's online flag is left as it was:
// whether it is online is told by the end of the cycle (an answer that comes late is taken while
// the bulk reply is awaited, and a snapshot meanwhile keeps the device's last reading).
Confirmation ConfirmDevice(CDevice& device)
{
    const auto scaleBefore = DecimalsOf(device);
    const COMM_RESULT result = ReadDeviceDecimalsKeepingOnline(device);
    if (result != COMM_OK) {
        g_confirmations.Failed(device.m_nDeviceId, Clock::now());
        if (result == COMM_READ_ERROR) {
            g_confirmations.CheckTableNext();  // refused: its entry may serve fewer channels now
        }
        return {result, false};
    }
    g_confirmations.Confirmed(device.m_nDeviceId, Clock::now());
    return {result, DecimalsOf(device) != scaleBefore};
}

// Whether the device's entry is the same in both reads of the table.
bool SameEntry(const std::vector<MainUnitEntry>& before, const std::vector<MainUnitEntry>& now, int number)
{
    const auto place = static_cast<size_t>(CMainUnitTable::PlaceOf(number));
    return place < before.size() && place < now.size() && before[place].modelCode == now[place].modelCode &&
           before[place].channels == now[place].channels && before[place].word == now[place].word;
}

// The table read whole by a cycle; one that follows no reading (the first after a connect or
// 开始, or after a failed cycle) has no reading's span to keep, so its requests are tried as
// 开始's own are: a reply that a busy machine held past the main unit's pace does not fail the
// cycle and take every device offline. (A silent device's confirmation is not retried so.)
COMM_RESULT ReadTableWhole(TableReport* report)
{
    if (g_lastReadAt) {
        return ConnectMainUnitTable(report);
    }
    CommFailure ignored;
    const UserActionRequests retried(ignored);
    return ConnectMainUnitTable(report);
}

// The table, then the decimal points of every device it serves that is not confirmed or is
// served anew or with another entry; a confirmed device whose entry stands keeps its scale
// and is confirmed in its turn. Devices it lists again are put into the report. A table that
// serves none of the project's devices fails the cycle.
COMM_RESULT RefreshTableAndScales(TableReport* report)
{
    const auto devices = g_Project.Devices();
    const std::vector<int> servedBefore = ServedDeviceNumbers(devices);
    const std::vector<MainUnitEntry> entriesBefore = g_Project.m_table.Entries();
    const COMM_RESULT result = ReadTableWhole(report);
    if (result != COMM_OK) {
        return result;
    }
    g_confirmations.TableConfirmed(Clock::now());
    const std::vector<int> served = ServedDeviceNumbers(devices);
    const std::vector<MainUnitEntry> entries = g_Project.m_table.Entries();
    for (const auto& device : devices) {
        const int number = device->m_nDeviceId;
        const bool servedAlready = Contains(servedBefore, number) && SameEntry(entriesBefore, entries, number) &&
                                   g_confirmations.IsConfirmed(number);
        if (!Contains(served, number) || servedAlready || ConfirmDevice(*device).result != COMM_OK) {
            continue;
        }
        if (report != nullptr && !Contains(servedBefore, number)) {
            report->relisted.push_back(number);
        }
    }
    return served.empty() ? COMM_READ_ERROR : COMM_OK;
}

// The table checked in one read; one that changed (or whose check the main unit refused) is
// read whole at once, one whose check got no answer is read whole by the next cycle.
COMM_RESULT ConfirmTable(TableReport* report)
{
    bool unchanged = false;
    const COMM_RESULT checked = CheckMainUnitTable(unchanged);
    if (checked == COMM_TIMEOUT || checked == COMM_CRC_ERROR) {
        g_Project.m_table.MarkStale();
        return COMM_OK;
    }
    // A refusal (a table now shorter than the one held) is an answer: read it whole.
    if (checked != COMM_OK || !unchanged) {
        return RefreshTableAndScales(report);
    }
    g_confirmations.TableConfirmed(Clock::now());
    return COMM_OK;
}

// What a read of `count` registers from `start` is reckoned to take on the bus: its frames'
// time on the wire, the station's turn-around (ExpectedTurnaround) and the wait for a late reply
// of another request of its shape, or, when it will likely go unanswered (`silent`), its whole
// time-out.
milliseconds ReadCost(uint8_t station, uint16_t start, uint16_t count, bool silent)
{
    constexpr size_t kRequestBytes = 8;
    const size_t replyBytes = ReadRegistersReplyLength(count);
    const milliseconds exchange =
        silent ? ReplyTimeout(station, kFunctionReadRegisters, kRequestBytes, replyBytes)
               : std::chrono::ceil<milliseconds>(WireTime(kRequestBytes + replyBytes)) +
                     std::max(kExchangeOverhead, ExpectedTurnaround(station, kFunctionReadRegisters));
    return ModbusReadLateWait(station, start, count) + exchange;
}

milliseconds TableCheckCost()
{
    return ReadCost(kMainUnitStation, CMainUnitTable::kCountRegister,
                    static_cast<uint16_t>(1 + CMainUnitTable::kEntryWords * g_Project.m_table.Size()), false);
}

milliseconds ConfirmationCost(const CDevice& device, bool silent)
{
    return ReadCost(static_cast<uint8_t>(device.m_nStation), static_cast<uint16_t>(device.m_nDptAddr),
                    static_cast<uint16_t>(g_Project.ServedChannelsOf(device)), silent);
}

// When the bulk request must go out, the main unit's turn-around (ExpectedTurnaround) reckoned
// in, for its reading to follow the last one within kReadingSpan; none before the first reading.
std::optional<Clock::time_point> SendBulkBy()
{
    if (!g_lastReadAt) {
        return std::nullopt;
    }
    return *g_lastReadAt + kReadingSpan - std::chrono::ceil<milliseconds>(WireTime(BuildReadAllDevicesRequest().size())) -
           std::max(kExchangeOverhead, ExpectedTurnaround(kMainUnitStation, kFunctionReadAllDevices));
}

// The confirmations that are due, most overdue first, as many as fit before the bulk request
// must go out for its reading to follow the last one within kReadingSpan (all of them when
// there was no last one). A cycle that starts late (a command held the bus) confirms nothing.
COMM_RESULT ConfirmDue(TableReport* report)
{
    const std::optional<Clock::time_point> sendBulkBy = SendBulkBy();
    std::vector<CDeviceConfirmations::Turn> made;  // or left to the next cycle
    for (;;) {
        const auto devices = g_Project.Devices();
        const auto now = Clock::now();
        const auto turn = g_confirmations.NextDue(ServedDeviceNumbers(devices), now, made);
        if (!turn) {
            return COMM_OK;
        }
        made.push_back(*turn);
        const auto device = std::find_if(devices.begin(), devices.end(),
                                         [&](const auto& each) { return each->m_nDeviceId == turn->device; });
        const milliseconds cost = turn->table ? TableCheckCost() : ConfirmationCost(**device, turn->retry);
        // A check of the table that two damaged bulk replies in a row called for goes first,
        // fitting or not: the bulk request may not fit the table any more.
        const bool checkFirst = turn->table && g_confirmations.TableCheckDueAtOnce() && g_damagedBulkInARow > 1;
        if (sendBulkBy && now + cost > *sendBulkBy && !checkFirst) {
            continue;
        }
        // A confirmation that went unanswered may be answered late, which would hold up every
        // request after it, the bulk request too: the rest wait for the next cycle. A retry
        // of a device that did not answer is expected to go unanswered.
        if (turn->table) {
            if (const COMM_RESULT result = ConfirmTable(report); result != COMM_OK) {
                return result;
            }
            if (!g_Project.m_table.IsCurrent()) {
                return COMM_OK;
            }
        } else if (ConfirmDevice(**device).result == COMM_TIMEOUT && !turn->retry) {
            return COMM_OK;
        }
    }
}

COMM_RESULT FailStatusCycle(COMM_RESULT result)
{
    g_lastReadAt.reset();  // no reading to follow: the next cycle confirms what is due
    g_Project.m_table.MarkStale();
    TakeOnlineDevicesOffline();
    GetSerialCommandPool().SetStatusValid(false);
    return result;
}

// A bulk reply that did not come or came damaged: nothing of it is shown. One that may still
// come is listened for by the next cycle before it asks again. One that came damaged or of
// another length may tell of another table: the table is checked as soon as the span to the
// next reading allows, and first of all, fitting or not, after a second one in a row (a single
// one is most likely the line's noise, and the bulk request goes out again at once).
COMM_RESULT FailBulkExchange(COMM_RESULT result)
{
    if (!ModbusBulkReplyPending()) {
        g_confirmations.CheckTableNext();
        ++g_damagedBulkInARow;
    }
    TakeOnlineDevicesOffline();
    GetSerialCommandPool().SetStatusValid(false);
    return result;
}

bool ShowsSignOfChange(const BlockSigns& signs)
{
    return signs.emptied || signs.tenfold;
}

// Whether a trusted device's block that shows a sign of change may be stored, confirmed at
// once by direct requests. Zeros that were not there may be an emptied or shortened entry:
// the table must still list the device as held (one that does not is read whole by the next
// cycle). Zeros and a tenfold value may be a silent instrument or a new decimal point: its
// decimal points must answer, on the scale the block was read on.
bool ConfirmSignOfChange(CDevice& device, const BlockSigns& signs)
{
    if (signs.emptied) {
        bool unchanged = false;
        if (CheckMainUnitTable(unchanged) != COMM_OK || !unchanged) {
            g_Project.m_table.MarkStale();
            return false;
        }
        g_confirmations.TableConfirmed(Clock::now());
    }
    const Confirmation confirmation = ConfirmDevice(device);
    return confirmation.result == COMM_OK && !confirmation.scaleChanged;
}

// A confirmation that timed out in this cycle and whose reply came late, while the bulk reply
// was awaited, is answered still: the device is confirmed, on the scale read (a scale that
// changed leaves it doubted, confirmed again by the next cycle).
void TakeLateConfirmation(CDevice& device)
{
    const auto scaleBefore = DecimalsOf(device);
    if (!TakeLateDeviceDecimals(device)) {
        return;
    }
    g_confirmations.Confirmed(device.m_nDeviceId, Clock::now());
    if (DecimalsOf(device) != scaleBefore) {
        g_confirmations.Doubt(device.m_nDeviceId);
    }
}

// Whether the confirmation of a sign of change fits before the next bulk request must go out;
// that of a block of zeros is reckoned as going unanswered.
bool SignOfChangeFits(const BlockSigns& signs, const CDevice& device)
{
    const std::optional<Clock::time_point> sendBulkBy = SendBulkBy();
    const milliseconds cost =
        (signs.emptied ? TableCheckCost() : milliseconds{0}) + ConfirmationCost(device, signs.blank);
    return !sendBulkBy || Clock::now() + cost <= *sendBulkBy;
}

void StoreReading(CDevice& device, const uint8_t* block, uint32_t served, Clock::time_point readAt)
{
    StoreBlock(device, block, served);
    device.NoteValuesRead(served, readAt);
    device.m_bOnline = true;
}

} // namespace

void ResetDeviceConfirmations()
{
    ModbusForgetLateReply();
    g_confirmations.Reset();
    g_blocks.Clear();
    g_lastReadAt.reset();
    g_damagedBulkInARow = 0;
}

void NoteDevicesConfirmedByPoll(const CDevice* device)
{
    const auto now = Clock::now();
    for (const auto& each : g_Project.Devices()) {
        if ((device == nullptr || each.get() == device) && each->m_bOnline && g_Project.ServedChannelsOf(*each) > 0) {
            g_confirmations.Confirmed(each->m_nDeviceId, now);
        }
    }
}

void DoubtDeviceScale(CDevice& device)
{
    device.ForgetValuesRead();
    g_confirmations.Doubt(device.m_nDeviceId);
}

COMM_RESULT ReadAllStatusBlock(TableReport* report)
{
    if (!IsCommPortUsable()) {
        return FailStatusCycle(COMM_PORT_BUSY);
    }
    // While the last bulk reply may still come, the main unit may still be answering: no
    // confirmation goes before it, and it is listened for until the request must go out.
    const bool replyPending = ModbusBulkReplyPending();
    const COMM_RESULT confirmed = !g_Project.m_table.IsCurrent() ? RefreshTableAndScales(report)
                                  : replyPending                ? COMM_OK
                                                                : ConfirmDue(report);
    if (confirmed != COMM_OK) {
        return FailStatusCycle(confirmed);
    }
    const int tableSize = g_Project.m_table.Size();
    std::vector<uint8_t> blocks(CMainUnitTable::kBlockSize * static_cast<size_t>(tableSize));
    // Values that a damaged reply left behind are not shown or logged while the line is waited
    // out. A reply not heard by its time-out may still come: the cycle listens for it until the
    // reading is due (with no reading to follow, as long as a reply takes) and asks again, while
    // the devices keep their last reading.
    const auto readBulk = [&] {
        const auto listenUntil = SendBulkBy().value_or(
            Clock::now() + ReplyTimeout(kMainUnitStation, kFunctionReadAllDevices,
                                        BuildReadAllDevicesRequest().size(),
                                        ReadAllDevicesReplyLength(static_cast<size_t>(tableSize))));
        return ModbusReadAllDevices(static_cast<uint16_t>(tableSize), blocks.data(), TakeOnlineDevicesOffline,
                                    listenUntil);
    };
    COMM_RESULT result = readBulk();
    if (result == COMM_TIMEOUT && ModbusBulkReplyPending()) {
        result = readBulk();
    }
    if (result != COMM_OK) {
        return FailBulkExchange(result);
    }
    g_damagedBulkInARow = 0;
    // The values are what the main unit held when its reply began.
    const auto readAt = Clock::now() - WireTime(ReadAllDevicesReplyLength(static_cast<size_t>(tableSize)));
    g_lastReadAt = readAt;
    bool anyOnline = false;
    // Blocks with a sign of change are confirmed after the others are stored, so that no
    // device's reading waits for another's confirmation (a silent instrument's time-out).
    struct Signed {
        CDevice* device;
        const uint8_t* block;
        uint32_t served;
        BlockSigns signs;
    };
    std::vector<Signed> toConfirm;
    for (const auto& device : g_Project.Devices()) {
        const uint32_t served = g_Project.ServedChannelsOf(*device);
        if (served == 0) {
            device->m_bOnline = false;  // no block of the table is its own
            continue;
        }
        if (!g_confirmations.IsTrusted(device->m_nDeviceId)) {
            TakeLateConfirmation(*device);
        }
        const uint8_t* block = blocks.data() + CMainUnitTable::BlockOffsetOf(device->m_nDeviceId);
        const BlockSigns signs = g_blocks.Note(device->m_nDeviceId, block, served);
        g_confirmations.NoteBlock(device->m_nDeviceId, signs.repeated, signs.blank);
        if (!g_confirmations.IsTrusted(device->m_nDeviceId)) {
            device->m_bOnline = false;
            continue;
        }
        if (ShowsSignOfChange(signs)) {
            toConfirm.push_back({device.get(), block, served, signs});
            continue;
        }
        StoreReading(*device, block, served, readAt);
        anyOnline = true;
    }
    for (const Signed& each : toConfirm) {
        if (!SignOfChangeFits(each.signs, *each.device)) {
            // Its confirmation would hold the next reading past its span: the next cycles make
            // it, as the bus time allows, and nothing of the block is stored meanwhile. Zeros
            // are likely a silent instrument's: its confirmation is reckoned as a retry's.
            if (each.signs.emptied) {
                g_confirmations.CheckTableNext();
            }
            if (each.signs.blank) {
                g_confirmations.Failed(each.device->m_nDeviceId, Clock::now());
            } else {
                DoubtDeviceScale(*each.device);
            }
            each.device->m_bOnline = false;
            continue;
        }
        if (!ConfirmSignOfChange(*each.device, each.signs)) {
            each.device->m_bOnline = false;
            continue;
        }
        StoreReading(*each.device, each.block, each.served, readAt);
        anyOnline = true;
    }
    if (!anyOnline && GetSerialCommandPool().IsWatchEnabled()) {
        return COMM_READ_ERROR;
    }
    return COMM_OK;
}

bool MonitoringCycleDue()
{
    CSerialCommandPool& pool = GetSerialCommandPool();
    const std::optional<Clock::time_point> sendBulkBy = SendBulkBy();
    if (!pool.IsWatchEnabled() || !sendBulkBy) {
        return pool.CycleDue();
    }
    // A user read's next request is reckoned as a parameter of every channel.
    return Clock::now() + ReadCost(kMainUnitStation, CMainUnitTable::kCountRegister, kMaxChannels, false) > *sendBulkBy;
}

COMM_RESULT ReadAllStatusCycle(TableReport* report)
{
    const COMM_RESULT result = ReadAllStatusBlock(report);
    GetSerialCommandPool().SetStatusValid(result == COMM_OK);
    return result;
}

COMM_RESULT CheckAllDevicesOnline(TableReport* report, CommNotifyTarget* notify)
{
    ResetDeviceConfirmations();
    const auto devices = g_Project.Devices();
    if (devices.empty()) {
        return COMM_PORT_BUSY;
    }
    COMM_RESULT tableRead = ConnectMainUnitTable(report);
    if (tableRead != COMM_OK && !(report != nullptr && report->IsRefused())) {
        tableRead = ConnectMainUnitTable(report);  // one lost or damaged reply is retried
    }
    if (tableRead != COMM_OK) {
        for (const auto& device : devices) {
            device->m_bOnline = false;
        }
        if (report != nullptr) {
            report->readFailed = true;
        }
        return tableRead;
    }
    g_confirmations.TableConfirmed(Clock::now());
    CSerialCommandPool& pool = GetSerialCommandPool();
    COMM_RESULT result = COMM_PORT_BUSY;
    size_t checked = 0;
    for (const auto& device : devices) {
        if (pool.IsSerialAbortRequested()) {
            return COMM_PORT_BUSY;
        }
        ++checked;
        if (notify != nullptr) {
            notify->Post(WM_CONNECT_PROGRESS, checked, static_cast<intptr_t>(devices.size()));
        }
        if (g_Project.ServedChannelsOf(*device) == 0) {
            continue;  // already taken offline by the table
        }
        // Values read before this read of the decimal points may be on another scale.
        device->ForgetValuesRead();
        result = ConfirmDevice(*device).result;
        device->m_bOnline = result == COMM_OK;
        pool.PauseBus(kOnlineCheckPause);
    }
    return result;
}
