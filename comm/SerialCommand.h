#pragma once
#include "comm/CommNotifyTarget.h"
#include "comm/CommResult.h"
#include "comm/TableReport.h"

#include <cstdint>
#include <memory>

class CDevice;
class CDeviceChannel;

// The run-time class of a command; the frame tells finished commands apart by it.
enum class SerialCommandKind {
    GetMainAllDevice,
    ReadSinglePlcStatus,
    ReadAllReg,
    ReadSingleChannelRegs,
    WatchStart,
    ReadAllStatus,
    WriteReg,
    OnceReadAllPlcConnect,
};

// One request of the user interface to the instruments, queued on the serial command pool
// and run once by its worker. The command holds its device, so a device removed from the
// project while the command waits stays valid until the command is gone.
class CSerialCommandBase {
public:
    CSerialCommandBase() = default;
    CSerialCommandBase(const CSerialCommandBase&) = delete;
    CSerialCommandBase& operator=(const CSerialCommandBase&) = delete;
    virtual ~CSerialCommandBase() = 0;

    virtual SerialCommandKind Kind() const = 0;
    // Runs on the worker thread: opens the port, talks to the instruments, closes the port.
    virtual COMM_RESULT Execute() = 0;

    bool m_bQueuedAtFront = true;
    std::shared_ptr<CommNotifyTarget> m_pNotify;  // receives the command's posted messages
    std::shared_ptr<CDevice> m_pDevice;           // target device
    CDeviceChannel* m_pChannel = nullptr;         // target channel, one of m_pDevice's
    int m_nStation = 0;                           // register write: station
    int m_nAddress = 0;                           //                 address
    uint16_t m_wValue = 0;                        //                 value
    CommFailure m_failure;                        // a user action's request that failed for good
    TableReport m_tableReport;                    // what a read of the main unit's table found
    // Set by Execute when the command gave way to a monitoring cycle with work left: the
    // worker runs the cycle, then the command again, and reports it only once it is done.
    bool m_bGaveWay = false;

protected:
    // Posts WM_LINK_STATE_CHANGED to the notify target, when there is one.
    void PostLinkStateChanged() const;
};

// The two steps every command wraps its work in: the port is open only inside one Execute.
void OpenCommandPort();
void CloseCommandPort();
