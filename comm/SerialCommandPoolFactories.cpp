/*
 * Builds each kind of command, fills in its device, channel or register fields, and queues it at
 * the front. MakeCommand gives every command the notify target in force when it is made, so a
 * later SetNotifyTarget does not reach commands already queued.
 */
#include "comm/SerialCommandPool.h"

#include "comm/SerialCommands.h"
#include "model/Device.h"

template <class Command>
std::shared_ptr<Command> CSerialCommandPool::MakeCommand() const
{
    auto command = std::make_shared<Command>();
    command->m_bQueuedAtFront = true;
    command->m_pNotify = NotifyTarget();
    return command;
}

void CSerialCommandPool::QueueGetMainAllDevice()
{
    EnqueueSerialCommand(MakeCommand<CSerialCommandGetMainAllDevice>(), true);
}

void CSerialCommandPool::QueueReadSinglePlcStatus(std::shared_ptr<CDevice> device)
{
    auto command = MakeCommand<CSerialCommandReadSinglePlcStatus_MultiChannel>();
    command->m_pDevice = std::move(device);
    EnqueueSerialCommand(std::move(command), true);
}

void CSerialCommandPool::QueueReadAllReg(std::shared_ptr<CDevice> device)
{
    auto command = MakeCommand<CSerialCommandReadAllReg_MultiChannel>();
    command->m_pDevice = std::move(device);
    EnqueueSerialCommand(std::move(command), true);
}

namespace {

// The channel when it is one of the device's records, else null.
CDeviceChannel* ChannelOf(const std::shared_ptr<CDevice>& device, CDeviceChannel* channel)
{
    if (!device || !channel) {
        return nullptr;
    }
    // Matches by address among the device's own channel records, so a channel of another device,
    // or a copy, is not taken.
    for (auto& own : device->m_channels) {
        if (&own == channel) {
            return channel;
        }
    }
    return nullptr;
}

} // namespace

void CSerialCommandPool::QueueReadSingleChannelRegs(std::shared_ptr<CDevice> device, CDeviceChannel* channel)
{
    auto command = MakeCommand<CSerialCommandReadSingleChannelRegs_MultiChannel>();
    // Done before the device is moved into the command, while device still holds it.
    command->m_pChannel = ChannelOf(device, channel);
    command->m_pDevice = std::move(device);
    EnqueueSerialCommand(std::move(command), true);
}

void CSerialCommandPool::QueueWatchStart(std::shared_ptr<CDevice> device)
{
    auto command = MakeCommand<CSerialCommandWatchStart_MultiChannel>();
    command->m_pDevice = std::move(device);
    EnqueueSerialCommand(std::move(command), true);
}

void CSerialCommandPool::QueueReadAllStatus(bool afterConnect)
{
    auto command = MakeCommand<CSerialCommandReadAllStatus_MultiChannel>();
    // The worker's own cycles pass false here.
    command->m_bAfterConnect = afterConnect;
    EnqueueSerialCommand(std::move(command), true);
}

void CSerialCommandPool::QueueWriteReg(std::shared_ptr<CDevice> device, CDeviceChannel* channel, int station,
                                       int address, int value)
{
    auto command = MakeCommand<CSerialCommandWriteReg_MultiChannel>();
    command->m_pChannel = ChannelOf(device, channel);
    command->m_pDevice = std::move(device);
    command->m_nStation = station;
    command->m_nAddress = address;
    // Truncated to 16 bits: 70000 becomes 4464.
    command->m_wValue = static_cast<uint16_t>(value);
    EnqueueSerialCommand(std::move(command), true);
}

void CSerialCommandPool::QueueOnceReadAllPlcConnect()
{
    EnqueueSerialCommand(MakeCommand<CSerialCommandOnceReadAllPlcConnect_MultiChannel>(), true);
}
