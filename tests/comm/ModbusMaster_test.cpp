#include "PtyPair.h"
#include "SimBus.h"

#include "comm/ComPort.h"
#include "comm/ModbusCrc.h"
#include "comm/ModbusFrames.h"
#include "comm/ModbusMaster.h"
#include "comm/ModbusReceiveBuffer.h"
#include "comm/ModbusTiming.h"
#include "model/SerialSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long ElapsedMs(Clock::time_point start)
{
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// The shared port opened at 38400 baud on the pseudo-terminal's slave, as COM13; the test
// plays the instruments on its master side.
COMM_RESULT OpenPtyAsTheSharedPort(const PtyPair& pty)
{
    MapComPort(13, pty.SlavePath());
    g_SerialPortNumber = 13;
    g_SerialBaudRate = 38400;
    return OpenSharedComPort();
}

// The next request the master sent, played from the pseudo-terminal's master side.
std::vector<uint8_t> ReadRequestOfEightBytes(const PtyPair& pty)
{
    pollfd in = {pty.MasterFd(), POLLIN, 0};
    EXPECT_EQ(poll(&in, 1, 2000), 1);
    std::vector<uint8_t> request(8);
    EXPECT_EQ(read(pty.MasterFd(), request.data(), request.size()), 8);
    return request;
}

}  // namespace

TEST(ModbusCrc, CheckValueOf123456789)
{
    const std::string text = "123456789";
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_EQ(ModbusCrc16(9, bytes), 0x374B);
    std::vector<uint8_t> frame(bytes, bytes + 9);
    AppendModbusCrc(frame);
    EXPECT_EQ(frame[9], 0x37);
    EXPECT_EQ(frame[10], 0x4B);
    EXPECT_TRUE(ModbusCrcMatches(frame.data(), frame.size()));
    frame[3] ^= 1;
    EXPECT_FALSE(ModbusCrcMatches(frame.data(), frame.size()));
}

// The requests on the wire, byte for byte, as the simulator received them.
TEST(ModbusMaster, RequestsOnTheWire)
{
    SimBus bus({"--devices", "2", "--frozen"});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    uint16_t value = 0;
    EXPECT_EQ(ModbusReadRegisters(1, 0, 1, &value), COMM_OK);
    EXPECT_EQ(bus.LastRequest(), "01 03 00 00 00 01 84 0A");
    EXPECT_EQ(value, 2);  // the main unit's device count

    uint8_t blocks[2 * kBulkBlockSize];
    EXPECT_EQ(ModbusReadAllDevices(2, blocks), COMM_OK);
    EXPECT_EQ(bus.LastRequest(), "01 67 00 0A 30");

    // Station 2 is not on this bus: the request goes out, nothing comes back.
    EXPECT_EQ(ModbusWriteRegister(2, 0x0105, 0x1234), COMM_TIMEOUT);
    EXPECT_EQ(bus.LastRequest(), "02 10 01 05 00 01 02 12 34 AF 42");
    EXPECT_EQ(g_pComPort->lastStation, 2);
    EXPECT_EQ(g_pComPort->lastAddress, 0x0105);
    EXPECT_EQ(FormatFrameHex(BuildWriteRegisterRequest(2, 0x0105, 0x1234)), "02 10 01 05 00 01 02 12 34 AF 42");
}

TEST(ModbusMaster, ReadsWritesAndBulkStatusAgree)
{
    SimBus bus({"--devices", "3", "--channels", "4,2,8", "--model", "0x1234", "--words", "0,7", "--frozen"});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);

    uint16_t table[10] = {};
    ASSERT_EQ(ModbusReadRegisters(1, 0, 10, table), COMM_OK);
    EXPECT_EQ(table[0], 3);
    EXPECT_EQ(table[1], 0x1234);
    EXPECT_EQ(table[2], 4);
    EXPECT_EQ(table[3], 0);
    EXPECT_EQ(table[4], 0x1234);
    EXPECT_EQ(table[5], 2);
    EXPECT_EQ(table[6], 7);
    EXPECT_EQ(table[8], 8);
    EXPECT_EQ(table[9], 7);

    // Device 2's block starts at 0x200: write an SV, read it back, see it in the bulk reply.
    ASSERT_EQ(ModbusWriteRegister(1, 0x0209, 555), COMM_OK);
    uint16_t sv[2] = {};
    ASSERT_EQ(ModbusReadRegisters(1, 0x0208, 2, sv), COMM_OK);
    EXPECT_EQ(sv[1], 555);
    bus.Expect("alarm 2 1 0x05");
    uint16_t pv[2] = {};
    uint16_t status[2] = {};
    ASSERT_EQ(ModbusReadRegisters(1, 0x0200, 2, pv), COMM_OK);
    ASSERT_EQ(ModbusReadRegisters(1, 0x0218, 2, status), COMM_OK);
    EXPECT_EQ(status[1] >> 8, 0x05);

    uint8_t blocks[3 * kBulkBlockSize] = {};
    ASSERT_EQ(ModbusReadAllDevices(3, blocks), COMM_OK);
    const uint8_t* device2 = blocks + kBulkBlockSize;
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(ReadBigEndian16(device2 + 2 * k), pv[k]);
        EXPECT_EQ(ReadBigEndian16(device2 + 16 + 2 * k), sv[k]);
        EXPECT_EQ(device2[32 + 2 * k], status[k] >> 8);
        EXPECT_EQ(device2[33 + 2 * k], status[k] & 0xFF);
    }
    EXPECT_EQ(ReadBigEndian16(device2 + 2 * 2), 0);  // channels beyond the device's count are empty
}

TEST(ModbusMaster, FaultsGiveTheirResults)
{
    SimBus bus({"--devices", "2"});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    // Once the main unit has shown its pace, time-outs fitted to 38400 baud and the frames'
    // lengths: 8 + 7 bytes for a read of one register, 5 + 101 for the bulk reply of two devices.
    uint16_t word = 0;
    uint8_t pace[2 * kBulkBlockSize];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(ModbusReadRegisters(1, 0, 1, &word), COMM_OK);
        ASSERT_EQ(ModbusReadAllDevices(2, pace), COMM_OK);
    }
    const long readTimeout = static_cast<long>(ReplyTimeout(1, kFunctionReadRegisters, 8, 7).count());
    const long bulkTimeout = static_cast<long>(ReplyTimeout(1, kFunctionReadAllDevices, 5, 101).count());
    ASSERT_LT(readTimeout, 200);
    ASSERT_LT(bulkTimeout, 200);
    const struct {
        const char* fault;
        bool bulk;
        COMM_RESULT expected;
        long minimumMs;
    } cases[] = {
        {"crc", false, COMM_CRC_ERROR, 0},
        {"short", false, COMM_TIMEOUT, readTimeout},
        // Longer than the reply: it can never be the reply, known once the line is quiet.
        {"long", false, COMM_TIMEOUT, 0},
        // Nothing heard: no reply to wait out.
        {"silence", false, COMM_TIMEOUT, readTimeout},
        {"garbage", false, COMM_TIMEOUT, 0},
        {"exception", false, COMM_READ_ERROR, 0},  // a refusal, told at once
        {"split", false, COMM_OK, 0},
        {"badfunc", false, COMM_READ_ERROR, 0},  // the answer to another request
        {"badfunc", true, COMM_READ_ERROR, 0},
        {"crc", true, COMM_CRC_ERROR, 0},
        {"short", true, COMM_TIMEOUT, bulkTimeout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.bulk ? " on the bulk read" : " on a read"));
        uint16_t value = 0;
        uint8_t blocks[2 * kBulkBlockSize];
        // A clean exchange of the same shape first: it waits out what the last fault left.
        ASSERT_EQ(c.bulk ? ModbusReadAllDevices(2, blocks) : ModbusReadRegisters(1, 0, 1, &value), COMM_OK);
        bus.Expect(std::string("fault ") + c.fault);
        const auto start = Clock::now();
        const COMM_RESULT result = c.bulk ? ModbusReadAllDevices(2, blocks) : ModbusReadRegisters(1, 0, 1, &value);
        const long elapsed = ElapsedMs(start);
        EXPECT_EQ(result, c.expected);
        EXPECT_GE(elapsed, c.minimumMs);
        EXPECT_LT(elapsed, c.minimumMs + 100);
    }
}

// A silent instrument costs its time-out and nothing more: the next request of another shape
// goes out at once, not after the late window of a second. The margin, 0.2 s, is for a loaded
// machine's late wake-ups (0.11 s seen beside 8 busy processes at load 39).
TEST(ModbusMaster, SilentInstrumentCostsItsTimeOutOnly)
{
    // Each speed reads another count of registers: a shape of its own.
    for (const auto& [baud, count] : {std::pair{9600, 8}, std::pair{38400, 4}}) {
        SCOPED_TRACE(baud);
        SimBus bus({"--devices", "2", "--frozen", "--baud", std::to_string(baud)});
        ASSERT_EQ(bus.OpenPort(baud), COMM_OK);
        bus.Expect("silent 1");
        uint16_t decimals[8] = {};
        const auto start = Clock::now();
        EXPECT_EQ(ModbusReadRegisters(1, 0x0110, static_cast<uint16_t>(count), decimals), COMM_TIMEOUT);
        uint8_t blocks[2 * kBulkBlockSize];
        EXPECT_EQ(ModbusReadAllDevices(2, blocks), COMM_OK);
        const auto bulkWire = std::chrono::duration_cast<std::chrono::milliseconds>(WireTime(5 + 101)).count();
        const auto timeout = ReplyTimeout(1, kFunctionReadRegisters, 8, ReadRegistersReplyLength(count));
        EXPECT_LT(ElapsedMs(start), timeout.count() + bulkWire + 200);
    }
}

// A reply that comes after its request timed out is never taken for another request's
// answer: another request of the same shape waits until a second has passed since the one
// that timed out went out, unless the late reply came meanwhile ahead of a reply of another
// shape, which told it apart by what it is. The same request again goes out at once and takes
// the late reply, which answers it as well; its own reply, following, is then waited out like
// a late one.
TEST(ModbusMaster, LateReplyIsNeverTheNextRequestsAnswer)
{
    PtyPair pty;
    ASSERT_EQ(OpenPtyAsTheSharedPort(pty), COMM_OK);
    for (int i = 0; i < 3; ++i) {
        NoteReplyTime(1, kFunctionReadRegisters, 8, 21, WireTime(8 + 21));  // a prompt main unit
    }
    const auto readRequest = [&pty] { return ReadRequestOfEightBytes(pty); };
    const auto reply = [](uint16_t first, size_t count) {
        std::vector<uint8_t> frame{1, kFunctionReadRegisters, static_cast<uint8_t>(2 * count)};
        for (size_t i = 0; i < count; ++i) {
            AppendBigEndian16(frame, static_cast<uint16_t>(first + i));
        }
        AppendModbusCrc(frame);
        return frame;
    };
    const auto write = [&pty](const std::vector<uint8_t>& frame) {
        ASSERT_EQ(::write(pty.MasterFd(), frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    };

    uint16_t values[8] = {};
    const auto readEight = [](uint16_t address) {
        return std::async(std::launch::async, [address] {
            uint16_t eight[8] = {};
            const COMM_RESULT result = ModbusReadRegisters(1, address, 8, eight);
            return std::make_pair(result, eight[0]);
        });
    };
    const auto start = Clock::now();
    EXPECT_EQ(ModbusReadRegisters(1, 0x0100, 8, values), COMM_TIMEOUT);  // no answer in time
    readRequest();
    // Another request of the same shape: it goes out only once the late window has passed.
    auto sameShape = readEight(0x0300);
    readRequest();
    EXPECT_GE(ElapsedMs(start), 1000);
    write(reply(333, 8));
    EXPECT_EQ(sameShape.get(), std::make_pair(COMM_OK, uint16_t{333}));

    const auto lateCame = Clock::now();
    EXPECT_EQ(ModbusReadRegisters(1, 0x0100, 8, values), COMM_TIMEOUT);
    readRequest();
    // Another shape (4 registers): the late reply of 8 ahead of its own is skipped.
    auto other = std::async(std::launch::async, [] {
        uint16_t four[4] = {};
        const COMM_RESULT result = ModbusReadRegisters(1, 0x0200, 4, four);
        return std::make_pair(result, four[0]);
    });
    readRequest();
    write(reply(111, 8));
    write(reply(222, 4));
    EXPECT_EQ(other.get(), std::make_pair(COMM_OK, uint16_t{222}));
    auto afterTheLateOne = readEight(0x0300);
    readRequest();
    EXPECT_LT(ElapsedMs(lateCame), 500);
    write(reply(334, 8));
    EXPECT_EQ(afterTheLateOne.get(), std::make_pair(COMM_OK, uint16_t{334}));

    const auto again = Clock::now();
    EXPECT_EQ(ModbusReadRegisters(1, 0x0100, 8, values), COMM_TIMEOUT);
    readRequest();
    auto sameRequest = readEight(0x0100);
    readRequest();
    // Its time-out (widened to 500 ms by the late reply before), not the second of the window.
    EXPECT_LT(ElapsedMs(again), 900);
    write(reply(444, 8));  // the late reply
    EXPECT_EQ(sameRequest.get(), std::make_pair(COMM_OK, uint16_t{444}));
    EXPECT_EQ(ModbusReadLateWait(1, 0x0100, 8).count(), 0);
    EXPECT_GT(ModbusReadLateWait(1, 0x0300, 8).count(), 500);
    write(reply(445, 8));  // its own
    auto afterIt = readEight(0x0300);
    readRequest();
    write(reply(555, 8));
    EXPECT_EQ(afterIt.get(), std::make_pair(COMM_OK, uint16_t{555}));
    CloseSharedComPort();
}

// A read of two registers from 0x0010 whose wait timed out, played from the pseudo-terminal's
// master side: its late reply (2, 3) and a bulk request of one device that goes out after it.
class LateReadCase {
public:
    // The shared port opened, the read sent and timed out; false when either failed.
    bool ReadTimedOut()
    {
        ModbusForgetLateReply();
        uint16_t values[2] = {};
        const bool timedOut = OpenPtyAsTheSharedPort(m_pty) == COMM_OK &&
                              ModbusReadRegisters(1, 0x0010, 2, values) == COMM_TIMEOUT;
        return timedOut && ReadRequestOfEightBytes(m_pty).size() == 8;
    }
    bool WriteLateReply() { return WriteFrame({1, kFunctionReadRegisters, 4, 0x00, 0x02, 0x00, 0x03}); }
    // The bulk exchange, running once its request is on the line.
    std::future<COMM_RESULT> SendBulkRequest()
    {
        auto bulk = std::async(std::launch::async, [] {
            uint8_t blocks[kBulkBlockSize] = {};
            return ModbusReadAllDevices(1, blocks);
        });
        pollfd in = {m_pty.MasterFd(), POLLIN, 0};
        uint8_t request[5];
        EXPECT_TRUE(poll(&in, 1, 2000) == 1 && read(m_pty.MasterFd(), request, sizeof request) == 5);
        return bulk;
    }
    bool WriteBulkReply()
    {
        std::vector<uint8_t> frame{1, kFunctionReadAllDevices, 1};
        frame.resize(kBulkHeaderSize + kBulkBlockSize);
        return WriteFrame(frame);
    }
    // Whether the late reply was kept for its read.
    static bool LateReadKept()
    {
        uint16_t values[2] = {};
        return ModbusTakeLateRead(1, 0x0010, 2, values) && values[0] == 2 && values[1] == 3;
    }
    ~LateReadCase() { CloseSharedComPort(); }

private:
    bool WriteFrame(std::vector<uint8_t> frame)
    {
        AppendModbusCrc(frame);
        return write(m_pty.MasterFd(), frame.data(), frame.size()) == static_cast<ssize_t>(frame.size());
    }

    PtyPair m_pty;
};

// A read answered late, whose reply comes while the bulk request waits for its own, and the
// bulk reply then not in time either (a main unit held up): the late answer is kept for the
// cycle, which confirms its device with it, not dropped with the bulk's time-out.
TEST(ModbusMaster, ALateReadThatCameDuringAWaitThatTimedOutIsKept)
{
    LateReadCase read;
    ASSERT_TRUE(read.ReadTimedOut());
    auto bulk = read.SendBulkRequest();
    ASSERT_TRUE(read.WriteLateReply());
    EXPECT_EQ(bulk.get(), COMM_TIMEOUT);
    EXPECT_TRUE(LateReadCase::LateReadKept());
}

// A late read that came whole after its wait timed out, before the next request went out, is
// kept as one that comes during the next wait is: the line's leftovers are not simply dropped.
TEST(ModbusMaster, ALateReadThatCameBeforeTheNextRequestIsKept)
{
    LateReadCase read;
    ASSERT_TRUE(read.ReadTimedOut());
    ASSERT_TRUE(read.WriteLateReply());
    // It has reached the port before the bulk request goes out.
    ASSERT_TRUE(g_RxBuffer.WaitForCount(ReadRegistersReplyLength(2), Clock::now() + std::chrono::seconds(2)));
    auto bulk = read.SendBulkRequest();
    ASSERT_TRUE(read.WriteBulkReply());
    EXPECT_EQ(bulk.get(), COMM_OK);
    EXPECT_TRUE(LateReadCase::LateReadKept());
}

// A main unit held up answers a request's two tries together, the late answer to the first
// try and the second's own in one burst: the last is taken, not the whole burst refused as a
// reply too long (which failed 开始 on a busy machine).
TEST(ModbusMaster, AnswersToTwoTriesThatComeTogetherGiveTheLast)
{
    PtyPair pty;
    ASSERT_EQ(OpenPtyAsTheSharedPort(pty), COMM_OK);
    ModbusForgetLateReply();
    auto read = std::async(std::launch::async, [] {
        uint16_t values[2] = {};
        const COMM_RESULT result = ModbusReadRegisters(1, 0x0510, 2, values);
        return std::make_pair(result, values[1]);
    });
    ReadRequestOfEightBytes(pty);
    std::vector<uint8_t> burst;
    for (uint8_t value : {7, 8}) {
        std::vector<uint8_t> reply{1, kFunctionReadRegisters, 4, 0x00, 0x01, 0x00, value};
        AppendModbusCrc(reply);
        burst.insert(burst.end(), reply.begin(), reply.end());
    }
    ASSERT_EQ(write(pty.MasterFd(), burst.data(), burst.size()), static_cast<ssize_t>(burst.size()));
    EXPECT_EQ(read.get(), std::make_pair(COMM_OK, uint16_t{8}));
    CloseSharedComPort();
}

// A bulk reply that comes late is a reading still: the next bulk request is not sent over it
// but listens for it first, and a reply begun by its time-out is taken when it ends.
TEST(ModbusMaster, LateBulkReplyIsTakenAsTheReading)
{
    PtyPair pty;
    ASSERT_EQ(OpenPtyAsTheSharedPort(pty), COMM_OK);
    const auto requestsSent = [&pty](int waitMs) {
        pollfd in = {pty.MasterFd(), POLLIN, 0};
        if (poll(&in, 1, waitMs) != 1) {
            return 0;
        }
        std::vector<uint8_t> bytes(64);
        return static_cast<int>(read(pty.MasterFd(), bytes.data(), bytes.size()) / 5);
    };
    const auto bulkReply = [](uint8_t firstByte) {
        std::vector<uint8_t> frame{1, kFunctionReadAllDevices, 1};
        frame.resize(kBulkHeaderSize + kBulkBlockSize);
        frame[kBulkHeaderSize] = firstByte;
        AppendModbusCrc(frame);
        return frame;
    };
    const auto write = [&pty](const uint8_t* bytes, size_t length) {
        ASSERT_EQ(::write(pty.MasterFd(), bytes, length), static_cast<ssize_t>(length));
    };

    uint8_t block[kBulkBlockSize] = {};
    EXPECT_EQ(ModbusReadAllDevices(1, block), COMM_TIMEOUT);
    EXPECT_EQ(requestsSent(1000), 1);
    EXPECT_TRUE(ModbusBulkReplyPending());
    auto listening = std::async(std::launch::async, [] {
        uint8_t late[kBulkBlockSize] = {};
        const COMM_RESULT result = ModbusReadAllDevices(1, late, {}, Clock::now() + std::chrono::milliseconds(600));
        return std::make_pair(result, late[0]);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto late = bulkReply(7);
    write(late.data(), late.size());
    EXPECT_EQ(listening.get(), std::make_pair(COMM_OK, uint8_t{7}));
    EXPECT_EQ(requestsSent(100), 0);
    EXPECT_FALSE(ModbusBulkReplyPending());

    const auto timeout = ReplyTimeout(1, kFunctionReadAllDevices, 5, late.size());
    auto slow = std::async(std::launch::async, [] {
        uint8_t taken[kBulkBlockSize] = {};
        const COMM_RESULT result = ModbusReadAllDevices(1, taken);
        return std::make_pair(result, taken[0]);
    });
    EXPECT_EQ(requestsSent(1000), 1);
    // Begun just before the time-out, it comes on past it in pieces 8 ms apart.
    std::this_thread::sleep_for(timeout - std::chrono::milliseconds(40));
    const auto begun = bulkReply(9);
    for (size_t sent = 0; sent < begun.size(); sent += 4) {
        write(begun.data() + sent, std::min<size_t>(4, begun.size() - sent));
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
    }
    EXPECT_EQ(slow.get(), std::make_pair(COMM_OK, uint8_t{9}));
    EXPECT_FALSE(ModbusBulkReplyPending());
    CloseSharedComPort();
}

TEST(ModbusMaster, DeviceThatStopsAnsweringTimesOut)
{
    SimBus bus({"--devices", "2"});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    uint16_t decimals[8] = {};
    ASSERT_EQ(ModbusReadRegisters(1, 0x0110, 8, decimals), COMM_OK);
    EXPECT_EQ(decimals[0], 1);
    bus.Expect("silent 1");
    EXPECT_EQ(ModbusReadRegisters(1, 0x0110, 8, decimals), COMM_TIMEOUT);
    EXPECT_EQ(ModbusReadRegisters(1, 0x0210, 8, decimals), COMM_OK);  // device 2 still answers
    bus.Expect("answer 1");
    EXPECT_EQ(ModbusReadRegisters(1, 0x0110, 8, decimals), COMM_OK);
}

// The receive buffer keeps 1024 bytes: a bulk reply for 21 devices (1013 bytes) fits, one
// for 22 devices (1061 bytes) can never complete.
TEST(ModbusMaster, BulkReplyCapAt21Devices)
{
    for (const int devices : {21, 22}) {
        SCOPED_TRACE(devices);
        SimBus bus({"--devices", std::to_string(devices)});
        ASSERT_EQ(bus.OpenPort(), COMM_OK);
        std::vector<uint8_t> blocks(kBulkBlockSize * static_cast<size_t>(devices));
        EXPECT_EQ(ModbusReadAllDevices(static_cast<uint16_t>(devices), blocks.data()),
                  devices == 21 ? COMM_OK : COMM_TIMEOUT);
    }
}

TEST(ModbusMaster, NoOpenPortSendsNothing)
{
    g_SerialPortNumber = -1;
    ASSERT_EQ(OpenSharedComPort(), COMM_PORT_NOT_OPEN);
    ASSERT_NE(g_pComPort, nullptr);
    EXPECT_EQ(g_pComPort->fd, -1);
    uint16_t value = 0;
    uint8_t blocks[kBulkBlockSize];
    EXPECT_EQ(ModbusReadRegisters(1, 0, 1, &value), COMM_PORT_NOT_OPEN);
    EXPECT_EQ(ModbusWriteRegister(1, 0x100, 1), COMM_PORT_NOT_OPEN);
    EXPECT_EQ(ModbusReadAllDevices(1, blocks), COMM_PORT_NOT_OPEN);
    CloseSharedComPort();
    EXPECT_EQ(g_pComPort, nullptr);
}

// A main unit that takes half its 500 ms, and an adapter that hands every request back
// ahead of its reply, are served at both speeds: reads, writes and the bulk reply, before and
// after the main unit has shown its pace.
TEST(ModbusMaster, SlowMainUnitAndEchoingAdapterAreServed)
{
    const struct {
        int baud;
        std::vector<std::string> options;
        bool echo;
    } cases[] = {
        {38400, {"--turnaround", "250"}, false},
        {9600, {"--turnaround", "250"}, false},
        {38400, {"--echo"}, true},
        {9600, {"--echo", "--stream"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.baud) + " " + c.options.front());
        std::vector<std::string> options{"--devices", "2", "--frozen", "--baud", std::to_string(c.baud)};
        options.insert(options.end(), c.options.begin(), c.options.end());
        SimBus bus(options);
        ASSERT_EQ(bus.OpenPort(c.baud), COMM_OK);
        ForgetReplyTimes();
        // As a user action would: a reply that a loaded machine held up is asked for again.
        CommFailure failure;
        const UserActionRequests action(failure);
        for (int round = 0; round < 4; ++round) {
            uint16_t table[7] = {};
            ASSERT_EQ(ModbusReadRegisters(1, 0, 7, table), COMM_OK);
            EXPECT_EQ(table[0], 2);
            ASSERT_EQ(ModbusWriteRegister(1, 0x0209, static_cast<uint16_t>(500 + round)), COMM_OK);
            uint8_t blocks[2 * kBulkBlockSize] = {};
            ASSERT_EQ(ModbusReadAllDevices(2, blocks), COMM_OK);
            EXPECT_EQ(ReadBigEndian16(blocks + kBulkBlockSize + 16 + 2), 500 + round);
        }
        EXPECT_EQ(ModbusAdapterEchoes(), c.echo);
    }
    // The bulk reply for no device holds the request's very bytes: taken, echoed or not.
    for (const bool echo : {false, true}) {
        SimBus bus(echo ? std::vector<std::string>{"--devices", "0", "--echo"} : std::vector<std::string>{"--devices", "0"});
        ASSERT_EQ(bus.OpenPort(), COMM_OK);
        uint8_t none[1];
        EXPECT_EQ(ModbusReadAllDevices(0, none), COMM_OK) << echo;
        EXPECT_EQ(ModbusAdapterEchoes(), echo);
    }
}

// Within a user action a request that timed out or came back damaged is sent again, three tries
// in all, and the one that failed for good is named; a refusal is an answer. Outside one (the
// monitoring cycles) a request is tried once.
TEST(ModbusMaster, UserActionTriesALostOrDamagedRequestThreeTimes)
{
    SimBus bus({"--devices", "2", "--frozen"});
    ASSERT_EQ(bus.OpenPort(), COMM_OK);
    const struct {
        const char* fault;
        bool write;
        bool userAction;
        COMM_RESULT expected;
        int requests;
    } cases[] = {
        {"silence 2", false, true, COMM_OK, 3},
        {"crc 2", false, true, COMM_OK, 3},
        {"garbage 1", false, true, COMM_OK, 2},
        {"silence 2 write", true, true, COMM_OK, 3},
        {"silence 3", false, true, COMM_TIMEOUT, 3},
        {"crc 3 write", true, true, COMM_CRC_ERROR, 3},
        {"exception 1", false, true, COMM_READ_ERROR, 1},
        {"silence 1", false, false, COMM_TIMEOUT, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fault) + (c.userAction ? " in a user action" : ""));
        uint16_t decimals[2] = {};
        ASSERT_EQ(ModbusReadRegisters(1, 0x0110, 2, decimals), COMM_OK);  // waits out the last case
        bus.Expect(std::string("fault ") + c.fault);
        CommFailure failure;
        std::optional<UserActionRequests> action;
        if (c.userAction) {
            action.emplace(failure);
        }
        const int before = bus.RequestCount();
        const COMM_RESULT result =
            c.write ? ModbusWriteRegister(1, 0x0209, 700) : ModbusReadRegisters(1, 0x0110, 2, decimals);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(bus.RequestCount() - before, c.requests);
        const bool named = c.userAction && c.expected != COMM_OK;
        EXPECT_EQ(failure.result, named ? c.expected : COMM_OK);
        EXPECT_EQ(failure.address, named ? (c.write ? 0x0209 : 0x0110) : 0);
        EXPECT_EQ(failure.station, named ? 1 : 0);
        bus.Expect("clear");
    }
}

// A reply that comes whole and right after the time-out the station's pace gave is taken by
// the request sent again, and widens that time-out at once.
TEST(ModbusMaster, LateWholeReplyIsTakenAndWidensTheTimeOut)
{
    PtyPair pty;
    ASSERT_EQ(OpenPtyAsTheSharedPort(pty), COMM_OK);
    ForgetReplyTimes();
    const auto readRequest = [&pty] { return ReadRequestOfEightBytes(pty); };
    std::vector<uint8_t> reply{1, kFunctionReadRegisters, 2, 0x01, 0x23};
    AppendModbusCrc(reply);
    const auto answer = [&](std::chrono::milliseconds after) {
        return std::async(std::launch::async, [&, after] {
            readRequest();
            std::this_thread::sleep_for(after);
            ::write(pty.MasterFd(), reply.data(), reply.size());
        });
    };
    for (int i = 0; i < 3; ++i) {
        NoteReplyTime(1, kFunctionReadRegisters, 8, 7, WireTime(8 + 7));  // a prompt main unit
    }
    const auto paced = ReplyTimeout(1, kFunctionReadRegisters, 8, 7);
    uint16_t value = 0;

    // It comes while the request sent again waits for its reply, the longest time-out (after
    // the third try would have timed out on the station's pace).
    auto late = answer(paced + std::chrono::milliseconds(250));
    CommFailure failure;
    {
        const UserActionRequests action(failure);
        EXPECT_EQ(ModbusReadRegisters(1, 0, 1, &value), COMM_OK);
    }
    late.get();
    EXPECT_EQ(value, 0x0123);
    EXPECT_EQ(failure.result, COMM_OK);
    EXPECT_GT(ReplyTimeout(1, kFunctionReadRegisters, 8, 7), paced);
    CloseSharedComPort();
}
