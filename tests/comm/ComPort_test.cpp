#include "PtyPair.h"
#include "SimBus.h"

#include "comm/ComPort.h"
#include "comm/ModbusCrc.h"
#include "comm/ModbusMaster.h"
#include "comm/ModbusReceiveBuffer.h"
#include "model/SerialSettings.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kTestCom = 11;

SComPort* OpenTestPort(const PtyPair& pty)
{
    MapComPort(kTestCom, pty.SlavePath());
    return OpenComPort(kTestCom, new SComPort, 38400, 0, 0, 8);
}

// A receive handler that keeps the reader thread inside its first chunk, between the read
// and the hand-over to g_RxBuffer, until it is let go.
class HeldReceiver {
public:
    explicit HeldReceiver(SComPort* port)
    {
        std::lock_guard lock(port->receiveMutex);
        port->userData = reinterpret_cast<uintptr_t>(this);
        port->onReceive = [](const uint8_t* bytes, size_t length, uintptr_t self, SComPort* record) {
            reinterpret_cast<HeldReceiver*>(self)->Hold();
            OnComPortReceive(bytes, length, 0, record);
        };
    }
    void WaitUntilHolding()
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_holding; });
    }
    void LetGo()
    {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
    }

private:
    void Hold()
    {
        std::unique_lock lock(m_mutex);
        m_holding = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_letGo; });
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_letGo = false;
};

}  // namespace

TEST(ComPort, ReceivedBytesFillTheFirst1024OfTheBuffer)
{
    PtyPair pty;
    SComPort* port = OpenTestPort(pty);
    ASSERT_TRUE(port->IsOpen());
    g_RxBuffer.Clear();
    std::vector<uint8_t> bytes(1500);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i * 7);
    }
    ASSERT_EQ(write(pty.MasterFd(), bytes.data(), bytes.size()), 1500);
    ASSERT_TRUE(g_RxBuffer.WaitForCount(1024, std::chrono::steady_clock::now() + 2s));
    CloseComPort(port);
    EXPECT_EQ(g_RxBuffer.Count(), 1024u);
    std::vector<uint8_t> kept(ModbusReceiveBuffer::kKept + 4, 0xEE);
    g_RxBuffer.CopyOut(0, kept.data(), kept.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.begin() + 1024, bytes.begin()));
    EXPECT_EQ(kept[1024], 0);  // nothing beyond the first 1024
}

TEST(ComPort, BufferDropsBytesBeyond1024SinceTheClear)
{
    ModbusReceiveBuffer buffer;
    std::vector<uint8_t> bytes(1500);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    buffer.Append(bytes.data(), 1000);
    buffer.Append(bytes.data() + 1000, 500);
    buffer.Append(bytes.data(), 0);
    EXPECT_EQ(buffer.Count(), 1024u);
    std::vector<uint8_t> kept(1025);
    buffer.CopyOut(0, kept.data(), kept.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.begin() + 1024, bytes.begin()));
    EXPECT_EQ(kept[1024], 0);
    buffer.Clear();
    EXPECT_EQ(buffer.Count(), 0u);
}

TEST(ComPort, WritesReachTheLine)
{
    PtyPair pty;
    SComPort* port = OpenTestPort(pty);
    const uint8_t frame[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    EXPECT_TRUE(WriteComPort(sizeof frame, port, frame));
    uint8_t received[8] = {};
    pollfd in = {pty.MasterFd(), POLLIN, 0};
    ASSERT_EQ(poll(&in, 1, 2000), 1);
    ASSERT_EQ(read(pty.MasterFd(), received, sizeof received), 8);
    EXPECT_TRUE(std::equal(frame, frame + 8, received));
    CloseComPort(port);
}

// Nobody drains the line: the write gives up once its 2000 ms have passed and reports
// failure. What it left queued is dropped, so the next request reaches the far end after at
// most what the far end's line discipline had already taken (4096 bytes on Linux), not
// behind the tens of kilobytes the line still held.
TEST(ComPort, WriteThatTheLineDoesNotTakeFails)
{
    PtyPair pty;
    SComPort* port = OpenTestPort(pty);
    const std::vector<uint8_t> flood(1 << 20, 0x55);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WriteComPort(flood.size(), port, flood.data()));
    // The write's deadline is taken after `start`, so this bound holds without a race.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2000ms);

    const uint8_t frame[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    ASSERT_TRUE(WriteComPort(sizeof frame, port, frame));
    std::vector<uint8_t> received;
    uint8_t chunk[4096];
    pollfd in = {pty.MasterFd(), POLLIN, 0};
    while (received.size() < sizeof frame || received.back() != frame[7]) {
        ASSERT_EQ(poll(&in, 1, 2000), 1);
        const ssize_t count = read(pty.MasterFd(), chunk, sizeof chunk);
        ASSERT_GT(count, 0);
        received.insert(received.end(), chunk, chunk + count);
    }
    EXPECT_TRUE(std::equal(frame, frame + 8, received.end() - 8));
    EXPECT_LE(received.size() - 8, 4096u);
    CloseComPort(port);
}

// A stop of the worker must not sit out the write's 2000 ms: the interruption wakes a write
// that waits for the line, and once it is cleared writes go out again.
TEST(ComPort, InterruptionWakesAWriteThatTheLineDoesNotTake)
{
    PtyPair pty;
    SComPort* port = OpenTestPort(pty);
    const std::vector<uint8_t> flood(1 << 20, 0x55);
    const auto start = std::chrono::steady_clock::now();
    auto write = std::async(std::launch::async, [&] { return WriteComPort(flood.size(), port, flood.data()); });
    SetComPortWritesInterrupted(true);
    EXPECT_FALSE(write.get());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1000ms);
    SetComPortWritesInterrupted(false);

    const uint8_t frame[8] = {0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A};
    EXPECT_TRUE(WriteComPort(sizeof frame, port, frame));
    CloseComPort(port);
}

// Stray bytes that the reader has read just before a request's discard: they belong to the
// time before the request and must not land in front of its reply, which would then
// overshoot the expected length and time out.
TEST(ComPort, ChunkInTheReadersHandsWhenARequestStartsIsNotTakenForItsReply)
{
    PtyPair pty;
    g_pComPort = OpenTestPort(pty);
    HeldReceiver receiver(g_pComPort);
    const uint8_t stray[3] = {0xA5, 0x5A, 0xA5};
    ASSERT_EQ(write(pty.MasterFd(), stray, sizeof stray), 3);
    receiver.WaitUntilHolding();

    auto exchange = std::async(std::launch::async, [] {
        uint16_t value = 0;
        const COMM_RESULT result = ModbusReadRegisters(1, 0, 1, &value);
        return std::make_pair(result, value);
    });
    // The request may not go out while the stray chunk is in the reader's hands. A request
    // that did would reach the far end within microseconds, so 200 ms is a bound, not a race.
    pollfd in = {pty.MasterFd(), POLLIN, 0};
    EXPECT_EQ(poll(&in, 1, 200), 0);
    receiver.LetGo();
    ASSERT_EQ(poll(&in, 1, 2000), 1);
    uint8_t request[8];
    ASSERT_EQ(read(pty.MasterFd(), request, sizeof request), 8);
    std::vector<uint8_t> reply{0x01, 0x03, 0x02, 0x00, 0x2A};
    AppendModbusCrc(reply);
    ASSERT_EQ(write(pty.MasterFd(), reply.data(), reply.size()), 7);

    const auto [result, value] = exchange.get();
    EXPECT_EQ(result, COMM_OK);
    EXPECT_EQ(value, 0x2A);
    CloseSharedComPort();
}

// A waiter that a busy machine lets run only after its deadline takes the reply that reached
// the line in time, and does not time out beside it.
TEST(ComPort, AReplyOnTheLineWhenTheWaitLooksLateIsTaken)
{
    int line[2];
    ASSERT_EQ(pipe(line), 0);
    ModbusReceiveBuffer buffer;
    ASSERT_TRUE(buffer.WatchLine(line[0], [&buffer, &line] {
        uint8_t bytes[16];
        const ssize_t count = read(line[0], bytes, sizeof bytes);
        buffer.Append(bytes, static_cast<size_t>(std::max<ssize_t>(count, 0)));
        return count > 0;
    }));
    const uint8_t reply[7] = {0x01, 0x03, 0x02, 0x00, 0x2A, 0x38, 0x5B};
    ASSERT_EQ(write(line[1], reply, sizeof reply), 7);

    EXPECT_TRUE(buffer.WaitForCount(7, std::chrono::steady_clock::now() - 1ms));
    EXPECT_FALSE(buffer.WaitForMoreThan(7, std::chrono::steady_clock::now() - 1ms));
    buffer.UnwatchLine(line[0]);
    close(line[0]);
    close(line[1]);
}

// A port that is missing is tried again at most once a second, however often the commands
// ask for it, and is used again as soon as that second is over.
TEST(ComPort, MissingPortIsTriedAtMostOnceASecond)
{
    PtyPair pty;
    g_SerialPortNumber = kTestCom;
    MapComPort(kTestCom, "/nonexistent/tty");
    testing::internal::CaptureStdout();
    const auto failedAt = std::chrono::steady_clock::now();
    EXPECT_EQ(OpenSharedComPort(), COMM_PORT_NOT_OPEN);
    CloseSharedComPort();
    MapComPort(kTestCom, pty.SlavePath());  // the adapter is back
    EXPECT_EQ(OpenSharedComPort(), COMM_PORT_NOT_OPEN);
    EXPECT_EQ(g_pComPort, nullptr);
    const std::string told = testing::internal::GetCapturedStdout();
    EXPECT_EQ(told, "打开串口失败: /nonexistent/tty (2)\n");
    ASSERT_LT(std::chrono::steady_clock::now() - failedAt, 1s);
    std::this_thread::sleep_until(failedAt + 1s);
    EXPECT_EQ(OpenSharedComPort(), COMM_OK);
    CloseSharedComPort();
}

TEST(ComPort, PortThatCannotBeOpenedIsReportedOnTheConsole)
{
    PtyPair pty;
    SComPort* first = OpenTestPort(pty);
    ASSERT_TRUE(first->IsOpen());
    // Told once per outage: a failure right after another is not told again, one after a
    // port opened again is.
    const struct {
        int com;
        std::string line;
        bool openOneFirst;
    } cases[] = {
        {kTestCom, "打开串口失败: " + pty.SlavePath() + " (16)\n", false},  // EBUSY: held by the first record
        {213, "", false},                                                   // ENOENT, in the same outage
        {213, "打开串口失败: COM213 (2)\n", true},                           // after a port opened
    };
    for (const auto& c : cases) {
        if (c.openOneFirst) {
            CloseComPort(first);
            first = OpenTestPort(pty);
            ASSERT_TRUE(first->IsOpen());
        }
        testing::internal::CaptureStdout();
        SComPort* port = OpenComPort(c.com, new SComPort, 38400, 0, 0, 8);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.com;
        EXPECT_FALSE(port->IsOpen());
        EXPECT_EQ(port->portNumber, c.com);
        CloseComPort(port);
    }
    CloseComPort(first);

    testing::internal::CaptureStdout();
    SComPort* none = OpenComPort(-1, new SComPort, 38400, 0, 0, 8);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");  // no port chosen: silent
    EXPECT_FALSE(none->IsOpen());
    CloseComPort(none);
}

TEST(ComPort, SharedRecordIsKeptWithItsSettingsUntilClosed)
{
    SimBus bus;
    ASSERT_EQ(bus.OpenPort(9600), COMM_OK);
    SComPort* record = g_pComPort;
    g_SerialBaudRate = 19200;
    EXPECT_EQ(OpenSharedComPort(), COMM_OK);
    EXPECT_EQ(g_pComPort, record);
    CloseSharedComPort();
    EXPECT_EQ(g_pComPort, nullptr);
}

// An adapter that vanishes while the port is open: the reader keeps calm and still ends
// when the port is closed.
TEST(ComPort, CloseAfterTheLineHungUp)
{
    PtyPair pty;
    SComPort* port = OpenTestPort(pty);
    ASSERT_TRUE(port->IsOpen());
    pty.CloseMaster();
    const uint8_t byte = 0;
    EXPECT_FALSE(WriteComPort(1, port, &byte));
    CloseComPort(port);
}
