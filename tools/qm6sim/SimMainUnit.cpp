/*
 * Simulates a Modbus main unit with a table of devices, each holding a block of 16-bit registers
 * and per-channel temperatures. Handle moves the temperatures on to the request time, then serves
 * register reads and writes and a bulk read of every device. Low addresses, three per device, read
 * the device table; higher ones choose a device by their high byte and a register by their low
 * byte. The control methods change the same devices, so their effect shows in the next replies.
 */
#include "SimMainUnit.h"

#include "comm/ModbusCrc.h"
#include "comm/ModbusFrames.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace {

constexpr uint16_t kInitialSv = 1000;  // 100.0 with one decimal
constexpr uint16_t kInitialDecimals = 1;
// A temperature closes about 63 percent of its gap to the target every 20 seconds; kNoise is the
// standard deviation of each step's random change and kWander the sine swing around SV.
constexpr double kSettleSeconds = 20.0;
constexpr double kNoise = 0.03;
constexpr double kWander = 0.8;
// Modbus limits: 125 registers keep a read reply's byte count at 250, within one byte.
constexpr size_t kMaxReadCount = 125;
constexpr size_t kMaxWriteCount = 123;

// Ten to the power decimals, capped at six: 1 gives 10, and 9 gives 1000000.
double Scale(uint16_t decimals)
{
    double scale = 1;
    for (uint16_t i = 0; i < decimals && i < 6; ++i) {
        scale *= 10;
    }
    return scale;
}

}  // namespace

SimMainUnit::SimMainUnit(uint8_t station, const std::vector<SimDeviceSetup>& devices, bool frozen, unsigned seed,
                         bool refusePastEntry)
    : m_station(station), m_frozen(frozen), m_refusePastEntry(refusePastEntry), m_random(seed)
{
    for (const SimDeviceSetup& setup : devices) {
        AppendDevice(setup);
    }
}

void SimMainUnit::AppendDevice(const SimDeviceSetup& setup)
{
    SimDevice device;
    // Numbers follow position in the table, so a device's number is always its index plus one.
    device.number = static_cast<int>(m_devices.size() + 1);
    device.setup = setup;
    // Each register starts holding its own offset, so registers not set below read back as their
    // offset.
    for (int offset = 0; offset < simreg::kBlockSize; ++offset) {
        device.registers[offset] = static_cast<uint16_t>(offset);
    }
    device.registers[simreg::kStation] = m_station;
    for (int k = 0; k < simreg::kChannels; ++k) {
        device.registers[simreg::kSv + k] = kInitialSv;
        device.registers[simreg::kDecimals + k] = kInitialDecimals;
        device.registers[simreg::kStatus + k] = 0;
        // With SV 1000 at one decimal, channel 0 starts at 98.5 and channel 1 at 98.9; channels 0
        // to 3 start below SV, so their heating bit is set.
        device.temperature[k] = kInitialSv / Scale(kInitialDecimals) - 1.5 + 0.4 * k;
        device.pvPinned[k] = false;
    }
    m_devices.push_back(device);
    for (int k = 0; k < simreg::kChannels; ++k) {
        RefreshChannel(m_devices.back(), k);
    }
}

void SimMainUnit::ResizeTable(size_t devices)
{
    // New devices copy the last device's setup, or the default when the table is empty; shrinking
    // drops devices from the end.
    const SimDeviceSetup setup = m_devices.empty() ? SimDeviceSetup{} : m_devices.back().setup;
    while (m_devices.size() < devices) {
        AppendDevice(setup);
    }
    m_devices.resize(devices);
}

bool SimMainUnit::SetEntryChannels(int number, int channels, std::string& error)
{
    SimDevice* device = DeviceAt(number, error);
    if (!device) {
        return false;
    }
    // 0 up to the channel count; it changes what the table reports and how many channels the bulk
    // read fills.
    if (channels < 0 || channels > simreg::kChannels) {
        error = "no channel count " + std::to_string(channels);
        return false;
    }
    device->setup.channels = channels;
    return true;
}

void SimMainUnit::RefreshChannel(SimDevice& device, int k)
{
    const double scale = Scale(device.registers[simreg::kDecimals + k]);
    // 98.5 at one decimal gives 985; the value is clamped to the signed 16-bit range and stored as
    // its two's-complement pattern.
    const double raw = std::clamp(std::round(device.temperature[k] * scale), -32768.0, 32767.0);
    device.registers[simreg::kPv + k] = static_cast<uint16_t>(static_cast<int16_t>(raw));
    const bool heating = raw < static_cast<int16_t>(device.registers[simreg::kSv + k]);
    uint16_t& status = device.registers[simreg::kStatus + k];
    // Bit 0 is the heating flag, set while PV is below SV, both read as signed; the high byte,
    // holding the alarm bits, is kept.
    status = static_cast<uint16_t>((status & 0xFF00) | (heating ? 1 : 0));
}

void SimMainUnit::Advance(double now)
{
    // The first call only records the time; a frozen unit or a clock that did not move changes
    // nothing except the recorded time.
    const double dt = m_lastSeconds < 0 ? 0 : now - m_lastSeconds;
    m_lastSeconds = now;
    if (m_frozen || dt <= 0) {
        return;
    }
    std::normal_distribution<double> noise(0.0, kNoise);
    // The pull is independent of step length: a 2 s step closes about 9.5 percent of the gap and a
    // 20 s step about 63 percent.
    const double pull = 1 - std::exp(-dt / kSettleSeconds);
    for (SimDevice& device : m_devices) {
        for (int k = 0; k < simreg::kChannels; ++k) {
            if (device.pvPinned[k]) {
                continue;
            }
            const double sv = static_cast<int16_t>(device.registers[simreg::kSv + k]) /
                              Scale(device.registers[simreg::kDecimals + k]);
            // Each channel wanders with its own period, e.g. 95 s for device 1 channel 0 and 112 s
            // for its channel 1.
            const double period = 90.0 + 17.0 * k + 5.0 * device.number;
            const double target = sv + kWander * std::sin(2 * std::numbers::pi * now / period);
            device.temperature[k] += (target - device.temperature[k]) * pull + noise(m_random);
            RefreshChannel(device, k);
        }
    }
}

SimDevice* SimMainUnit::DeviceAt(int number, std::string& error)
{
    if (number < 1 || number > static_cast<int>(m_devices.size())) {
        error = "no device " + std::to_string(number);
        return nullptr;
    }
    return &m_devices[static_cast<size_t>(number - 1)];
}

SimDevice* SimMainUnit::DeviceForAddress(uint16_t address)
{
    // The high byte picks the block: 0x0305 goes to device 3 at offset 5. Only the low four bits
    // of a device number are compared, so device 19 also matches block 3.
    const int block = address >> 8;
    for (SimDevice& device : m_devices) {
        if ((device.number & 0xF) == block) {
            return &device;  // the first device of a block index owns it
        }
    }
    return nullptr;
}

bool SimMainUnit::ReadRegister(uint16_t address, uint16_t& value)
{
    // Address 1, 2 and 3 give device 1's model code, channel count and table word, 4 starts device
    // 2, and kDeviceCount gives the number of devices.
    const size_t tableEnd = 3 * m_devices.size();
    if (address <= tableEnd) {
        if (address == simreg::kDeviceCount) {
            value = static_cast<uint16_t>(m_devices.size());
            return true;
        }
        const SimDevice& device = m_devices[(address - 1) / 3];
        const int field = (address - 1) % 3;
        value = field == 0   ? device.setup.modelCode
                : field == 1 ? static_cast<uint16_t>(device.setup.channels)
                             : device.setup.tableWord;
        return true;
    }
    const SimDevice* device = DeviceForAddress(address);
    if (!device) {
        return false;
    }
    value = device->registers[address & 0xFF];
    return true;
}

bool SimMainUnit::IsPastEntry(const SimDevice& device, uint16_t address)
{
    // Only offsets below the end of the status registers count; the channel is the offset's
    // remainder by the channel count, and it is past the entry when that remainder reaches the
    // channel count the table reports.
    const int offset = address & 0xFF;
    const int channel = offset % simreg::kChannels;
    return offset < simreg::kStatus + simreg::kChannels && channel >= device.setup.channels;
}

std::vector<uint8_t> SimMainUnit::Exception(uint8_t function, uint8_t code) const
{
    std::vector<uint8_t> reply{m_station, static_cast<uint8_t>(function | 0x80), code};
    AppendModbusCrc(reply);
    return reply;
}

std::vector<uint8_t> SimMainUnit::ReadRegisters(const std::vector<uint8_t>& request)
{
    const uint16_t start = ReadBigEndian16(&request[2]);
    const uint16_t count = ReadBigEndian16(&request[4]);
    // The count must be 1 to 125 and the range must not run past 0xFFFF; either failure gives an
    // exception before any register is read.
    if (count == 0 || count > kMaxReadCount) {
        return Exception(kFunctionReadRegisters, kIllegalValue);
    }
    std::vector<uint8_t> reply{m_station, kFunctionReadRegisters, static_cast<uint8_t>(2 * count)};
    if (static_cast<uint32_t>(start) + count > 0x10000) {
        return Exception(kFunctionReadRegisters, kIllegalAddress);
    }
    for (uint32_t a = start; a < static_cast<uint32_t>(start) + count; ++a) {
        const uint16_t address = static_cast<uint16_t>(a);
        // Table addresses have no owner; a register of a silent device makes the whole request go
        // unanswered, even when its other addresses would succeed.
        const SimDevice* owner = address > 3 * m_devices.size() ? DeviceForAddress(address) : nullptr;
        if (owner && !owner->answering) {
            return {};
        }
        if (owner && m_refusePastEntry && IsPastEntry(*owner, address)) {
            return Exception(kFunctionReadRegisters, kIllegalAddress);
        }
        uint16_t value = 0;
        if (!ReadRegister(address, value)) {
            return Exception(kFunctionReadRegisters, kIllegalAddress);
        }
        AppendBigEndian16(reply, value);
    }
    AppendModbusCrc(reply);
    return reply;
}

std::vector<uint8_t> SimMainUnit::WriteRegisters(const std::vector<uint8_t>& request)
{
    const uint16_t start = ReadBigEndian16(&request[2]);
    const uint16_t count = ReadBigEndian16(&request[4]);
    if (count == 0 || count > kMaxWriteCount || request[6] != 2 * count) {
        return Exception(kFunctionWriteRegisters, kIllegalValue);
    }
    if (static_cast<uint32_t>(start) + count > 0x10000) {
        return Exception(kFunctionWriteRegisters, kIllegalAddress);
    }
    // Every address is checked before any is stored, so a refused or unanswered write changes no
    // register; table addresses cannot be written.
    for (uint32_t a = start; a < static_cast<uint32_t>(start) + count; ++a) {
        const SimDevice* owner = a > 3 * m_devices.size() ? DeviceForAddress(static_cast<uint16_t>(a)) : nullptr;
        if (!owner) {
            return Exception(kFunctionWriteRegisters, kIllegalAddress);
        }
        if (!owner->answering) {
            return {};
        }
    }
    for (uint16_t j = 0; j < count; ++j) {
        const uint16_t address = static_cast<uint16_t>(start + j);
        StoreRegister(*DeviceForAddress(address), address & 0xFF, ReadBigEndian16(&request[7 + 2 * j]));
    }
    std::vector<uint8_t> reply(request.begin(), request.begin() + 6);
    AppendModbusCrc(reply);
    return reply;
}

void SimMainUnit::StoreRegister(SimDevice& device, int offset, uint16_t value)
{
    const auto channel = [&](uint16_t first) {
        return offset >= first && offset < first + simreg::kChannels ? offset - first : -1;
    };
    // Changing decimals rescales SV so its value stays the same: SV 1000 at one decimal becomes
    // 10000 at two, and PV is recomputed from the unchanged temperature.
    if (const int k = channel(simreg::kDecimals); k >= 0) {
        const double rescale = Scale(value) / Scale(device.registers[offset]);
        const double sv = std::round(static_cast<int16_t>(device.registers[simreg::kSv + k]) * rescale);
        device.registers[simreg::kSv + k] = static_cast<uint16_t>(static_cast<int16_t>(std::clamp(sv, -32768.0, 32767.0)));
        device.registers[offset] = value;
        RefreshChannel(device, k);
        return;
    }
    device.registers[offset] = value;
    if (const int k = channel(simreg::kPv); k >= 0) {
        // Writing a PV pins the channel: its temperature takes the written value and Advance stops
        // moving it.
        device.pvPinned[k] = true;
        device.temperature[k] = static_cast<int16_t>(value) / Scale(device.registers[simreg::kDecimals + k]);
    }
}

void SimMainUnit::FillBlock(const SimDevice& device, uint8_t* block)
{
    // A silent device leaves its block all zeros, unless it repeats the block it last sent.
    if (!device.answering) {
        if (device.repeatsLastBlock) {
            std::copy(device.lastBlock.begin(), device.lastBlock.end(), block);
        }
        return;
    }
    // Channels beyond the device's entry stay zero; each word goes big-endian at its group offset
    // plus two bytes per channel.
    for (int k = 0; k < device.setup.channels && k < simreg::kChannels; ++k) {
        const uint16_t pv = device.registers[simreg::kPv + k];
        const uint16_t sv = device.registers[simreg::kSv + k];
        const uint16_t status = device.registers[simreg::kStatus + k];
        for (const auto& [offset, word] : {std::pair{kBulkPvOffset, pv}, std::pair{kBulkSvOffset, sv},
                                           std::pair{kBulkStatusOffset, status}}) {
            block[offset + 2 * k] = static_cast<uint8_t>(word >> 8);
            block[offset + 2 * k + 1] = static_cast<uint8_t>(word & 0xFF);
        }
    }
}

std::vector<uint8_t> SimMainUnit::ReadAllDevices()
{
    std::vector<uint8_t> reply{m_station, kFunctionReadAllDevices, static_cast<uint8_t>(m_devices.size() & 0xFF)};
    for (SimDevice& device : m_devices) {
        uint8_t block[kBulkBlockSize] = {};
        FillBlock(device, block);
        // Every block sent is stored, so a silent device that does not repeat stores zeros, and
        // repeating it later sends zeros.
        std::copy(block, block + kBulkBlockSize, device.lastBlock.begin());
        reply.insert(reply.end(), block, block + kBulkBlockSize);
    }
    AppendModbusCrc(reply);
    return reply;
}

std::vector<uint8_t> SimMainUnit::Handle(const std::vector<uint8_t>& request, double nowSeconds)
{
    if (request.size() < 4 || request[0] != m_station) {
        return {};
    }
    // Temperatures move before serving, so each reply shows the values at its own time.
    Advance(nowSeconds);
    switch (request[1]) {
    case kFunctionReadRegisters: return ReadRegisters(request);
    case kFunctionWriteRegisters: return WriteRegisters(request);
    case kFunctionReadAllDevices: return ReadAllDevices();
    default: return Exception(request[1], kIllegalFunction);
    }
}

bool SimMainUnit::SetRegister(int number, int offset, uint16_t value, std::string& error)
{
    SimDevice* device = DeviceAt(number, error);
    if (!device) {
        return false;
    }
    if (offset < 0 || offset >= simreg::kBlockSize) {
        error = "no register offset " + std::to_string(offset);
        return false;
    }
    // Goes through StoreRegister, so a decimals or PV set here acts as a Modbus write would, but
    // no answering check applies.
    StoreRegister(*device, offset, value);
    return true;
}

bool SimMainUnit::SetAlarmBits(int number, int channel, uint8_t bits, std::string& error)
{
    SimDevice* device = DeviceAt(number, error);
    if (!device) {
        return false;
    }
    if (channel < 0 || channel >= simreg::kChannels) {
        error = "no channel " + std::to_string(channel);
        return false;
    }
    uint16_t& status = device->registers[static_cast<size_t>(simreg::kStatus + channel)];
    // Only the low seven bits go into the high byte, so 0x81 stores 0x01; the low byte with the
    // heating bit is kept.
    status = static_cast<uint16_t>(((bits & 0x7F) << 8) | (status & 0xFF));
    return true;
}

bool SimMainUnit::SetAnswering(int number, bool answering, std::string& error)
{
    SimDevice* device = DeviceAt(number, error);
    if (!device) {
        return false;
    }
    device->answering = answering;
    device->repeatsLastBlock = false;
    return true;
}

bool SimMainUnit::RepeatLastBlock(int number, std::string& error)
{
    SimDevice* device = DeviceAt(number, error);
    if (!device) {
        return false;
    }
    // The device stays silent on register requests, while the bulk read keeps repeating its last
    // block.
    device->answering = false;
    device->repeatsLastBlock = true;
    return true;
}
