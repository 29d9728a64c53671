#pragma once
#include "comm/CommResult.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>

struct SComPort;

// Receives every chunk the reader thread reads: bytes, length, the record's user value and
// the record.
using ComPortReceiveHandler = void (*)(const uint8_t* bytes, size_t length, uintptr_t userData, SComPort* port);

// An open COM port with its reader thread. The record is made for one command and freed
// by CloseComPort once the reader has ended.
struct SComPort {
    int lastStation = 0;   // station of the last register write
    int lastAddress = 0;   // register address of the last register write
    int fd = -1;           // the port's descriptor; -1 when not open
    int wakeFd = -1;       // wakes the reader when it is to stop
    int readerWaitFd = -1; // epoll set the reader waits on: the line and wakeFd
    std::thread reader;
    std::mutex writeMutex;    // held around each write
    std::mutex receiveMutex;  // held from each read of the line until its chunk is handed over
    std::atomic<bool> running{false};
    ComPortReceiveHandler onReceive = nullptr;
    uintptr_t userData = 0;
    int portNumber = 0;

    bool IsOpen() const { return fd >= 0; }
};

// The one port record in use, or null. Only the serial command worker opens and closes it;
// the serial-port dialog closes it while no command runs.
extern SComPort* g_pComPort;

// Makes g_pComPort when there is none and opens it with the serial settings; an existing
// record is kept with the settings it was opened with. Within a second of a failed open it
// is not tried again: g_pComPort stays null. COMM_PORT_NOT_OPEN (3) when there is no open
// port, else COMM_OK.
COMM_RESULT OpenSharedComPort();

// Closes and frees g_pComPort (when there is one) and sets it to null.
void CloseSharedComPort();

// Sets up `record` for COM `number` and opens the port with the given settings (stop-bits
// code 0 one, 1 two; parity 0 none, 1 odd, 2 even), then starts its reader. A number of 0
// or less leaves the record closed. A port that cannot be opened leaves it closed and
// prints "打开串口失败: <device node> (<errno>)" to the standard output, once until a port
// opens again.
SComPort* OpenComPort(int number, SComPort* record, int baudRate, int stopBits, int parity, int dataBits);

// Writes the bytes under the record's write lock, waiting at most 2000 ms for the line to
// take them; true when every byte went out. After a failure the bytes still queued are
// dropped, so they cannot go out in front of the next request.
bool WriteComPort(size_t length, SComPort* record, const uint8_t* bytes);

// While set, a write that waits for the line gives up at once and reports failure: a stop of
// the serial worker sets it so that the worker does not sit out the write's 2000 ms, and
// clears it once the worker has ended. Safe from any thread.
void SetComPortWritesInterrupted(bool interrupted);

// The one interrupt of the serial line that every stop uses: while set, a wait for a reply
// (g_RxBuffer) and a write that waits for the line both end at once. Safe from any thread.
void InterruptSerialLine(bool interrupted);

// Drops everything received before a request: the line's unread input and g_RxBuffer's
// bytes, in one step under the reader's receive lock, so no byte read before the call
// reaches g_RxBuffer after it. Clears g_RxBuffer also when the record is null or closed.
void DiscardComPortInput(SComPort* record);

// Stops and joins the reader, closes the port and frees the record.
void CloseComPort(SComPort* record);
