// The simulated bus itself: framing of what it hears and what its instruments answer.
#include "SimBus.h"
#include "SimFaults.h"
#include "SimMainUnit.h"
#include "SimRequestAssembler.h"
#include "TempDir.h"

#include "comm/ModbusCrc.h"
#include "comm/ModbusFrames.h"
#include "comm/ModbusMaster.h"
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

std::vector<uint8_t> Frame(std::vector<uint8_t> bytes)
{
    AppendModbusCrc(bytes);
    return bytes;
}

uint16_t ReadOne(SimMainUnit& unit, uint16_t address, double now)
{
    const auto reply = unit.Handle(BuildReadRegistersRequest(1, address, 1), now);
    EXPECT_EQ(reply.size(), 7u);
    return reply.size() == 7 ? ReadBigEndian16(&reply[3]) : 0;
}

}  // namespace

TEST(Qm6SimAssembler, CutsFramesFromPiecesAndDropsBadOnes)
{
    SimRequestAssembler assembler;
    const auto read = BuildReadRegistersRequest(1, 0x100, 8);
    const auto write = BuildWriteRegisterRequest(1, 0x209, 555);
    const auto bulk = BuildReadAllDevicesRequest();

    // A read in two pieces, then a write and a bulk request in one burst.
    EXPECT_TRUE(assembler.Feed(read.data(), 3, 0.0).empty());
    auto frames = assembler.Feed(read.data() + 3, read.size() - 3, 0.001);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], read);
    std::vector<uint8_t> burst = write;
    burst.insert(burst.end(), bulk.begin(), bulk.end());
    frames = assembler.Feed(burst.data(), burst.size(), 0.002);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0], write);
    EXPECT_EQ(frames[1], bulk);

    // A bad CRC drops the frame; a fragment is dropped after a silence.
    auto bad = read;
    bad[7] ^= 1;
    EXPECT_TRUE(assembler.Feed(bad.data(), bad.size(), 0.003).empty());
    EXPECT_TRUE(assembler.Feed(read.data(), 4, 0.004).empty());
    frames = assembler.Feed(read.data(), read.size(), 0.004 + SimRequestAssembler::kSilenceSeconds);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], read);

    // A function of unknown length ends with the silence.
    const auto other = Frame({1, 0x2B, 0x0E, 0x01, 0x00});
    EXPECT_TRUE(assembler.Feed(other.data(), other.size(), 1.0).empty());
    EXPECT_GE(assembler.FlushDue(), 1.0);
    frames = assembler.Flush();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0], other);
    EXPECT_LT(assembler.FlushDue(), 0);
}

TEST(Qm6SimMainUnit, AnswersTheLayoutAndRefusesWhatIsNotThere)
{
    SimMainUnit unit(1, {{0x1234, 4, 7}, {0x0100, 1, 0}}, true, 1);
    const uint16_t table[] = {2, 0x1234, 4, 7, 0x0100, 1, 0};
    for (uint16_t address = 0; address < std::size(table); ++address) {
        EXPECT_EQ(ReadOne(unit, address, 0), table[address]) << address;
    }
    EXPECT_EQ(ReadOne(unit, 0x0108, 0), 1000);  // SV 100.0
    EXPECT_EQ(ReadOne(unit, 0x0110, 0), 1);     // one decimal
    EXPECT_EQ(ReadOne(unit, 0x0188, 0), 1);     // station register
    EXPECT_EQ(ReadOne(unit, 0x0228, 0), 0x28);  // a parameter starts at its offset

    const struct {
        std::vector<uint8_t> request;
        std::vector<uint8_t> reply;
    } refusals[] = {
        {BuildReadRegistersRequest(1, 0x0300, 1), Frame({1, 0x83, 0x02})},    // no device 3
        {BuildReadRegistersRequest(1, 0x0100, 126), Frame({1, 0x83, 0x03})},  // too many registers
        {BuildWriteRegisterRequest(1, 0x0002, 9), Frame({1, 0x90, 0x02})},    // the scan table is read-only
        {Frame({1, 0x05, 0x00, 0x01, 0xFF, 0x00}), Frame({1, 0x85, 0x01})},   // function not served
        {BuildReadRegistersRequest(2, 0x0100, 1), {}},                        // another station
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(unit.Handle(r.request, 0), r.reply);
    }
}

// As an instrument does: a new decimal point, written or set at its panel, keeps the channel's
// temperature and set value and scales their raw values.
TEST(Qm6SimMainUnit, ANewDecimalPointScalesTheRawValues)
{
    SimMainUnit unit(1, {{0x0608, 8}}, true, 1);
    std::string error;
    ASSERT_TRUE(unit.SetRegister(1, 0x00, 1234, error));  // PV 123.4 at one decimal
    ASSERT_TRUE(unit.SetRegister(1, 0x10, 2, error));
    EXPECT_EQ(ReadOne(unit, 0x0100, 0), 12340);
    EXPECT_EQ(ReadOne(unit, 0x0108, 0), 10000);
    EXPECT_EQ(unit.Handle(BuildWriteRegisterRequest(1, 0x0110, 0), 0).size(), 8u);
    EXPECT_EQ(ReadOne(unit, 0x0100, 0), 123);
    EXPECT_EQ(ReadOne(unit, 0x0108, 0), 100);
}

// A device that stops answering: the bulk reply holds zeros for it, or, told so, its last block.
TEST(Qm6SimMainUnit, SilentDeviceBlockIsZerosOrItsLastOne)
{
    SimMainUnit unit(1, {{0x0608, 8}}, true, 1);
    const auto bulk = BuildReadAllDevicesRequest();
    const auto live = unit.Handle(bulk, 0);
    std::string error;
    ASSERT_TRUE(unit.RepeatLastBlock(1, error));
    ASSERT_TRUE(unit.SetRegister(1, 0x00, 999, error));
    EXPECT_EQ(unit.Handle(bulk, 1), live);
    EXPECT_TRUE(unit.Handle(BuildReadRegistersRequest(1, 0x0110, 8), 1).empty());
    ASSERT_TRUE(unit.SetAnswering(1, false, error));
    const auto zeros = unit.Handle(bulk, 2);
    ASSERT_EQ(zeros.size(), live.size());
    EXPECT_TRUE(std::all_of(zeros.begin() + 3, zeros.end() - 2, [](uint8_t byte) { return byte == 0; }));
}

// A fault aimed at one function waits for a reply to it, holding the faults queued after it.
TEST(Qm6SimFaults, AFaultForOneFunctionWaitsForItsReplyAndHoldsTheFaultsAfterIt)
{
    for (const uint8_t aimed : {kFunctionWriteRegisters, kFunctionReadAllDevices}) {
        SimFaultQueue faults;
        faults.Push(SimFault::Silence, 1, aimed);
        faults.Push(SimFault::BadCrc, 1);
        for (const uint8_t other : {kFunctionReadAllDevices, kFunctionReadRegisters, kFunctionWriteRegisters}) {
            if (other != aimed) {
                EXPECT_EQ(faults.Take(other), SimFault::None) << int(aimed) << " " << int(other);
            }
        }
        EXPECT_EQ(faults.Take(aimed), SimFault::Silence);
        EXPECT_EQ(faults.Take(kFunctionReadRegisters), SimFault::BadCrc);
    }
}

TEST(Qm6SimMainUnit, TemperaturesSettleAroundTheSetValue)
{
    SimMainUnit unit(1, {{0x0608, 8}}, false, 7);
    const uint16_t start = ReadOne(unit, 0x0100, 0);
    double sum = 0;
    int samples = 0;
    bool moved = false;
    for (double t = 1; t <= 600; t += 1) {
        const int16_t pv = static_cast<int16_t>(ReadOne(unit, 0x0100, t));
        moved = moved || pv != static_cast<int16_t>(start);
        if (t > 200) {
            EXPECT_LT(std::abs(pv - 1000), 20) << "at " << t << " s";  // within 2 degrees of SV 100.0
            sum += pv;
            ++samples;
        }
    }
    EXPECT_TRUE(moved);
    EXPECT_NEAR(sum / samples, 1000, 5);

    // A new SV moves the PV there, and the output state follows.
    ASSERT_FALSE(unit.Handle(BuildWriteRegisterRequest(1, 0x0108, 1500), 600).empty());
    EXPECT_EQ(ReadOne(unit, 0x0118, 601) & 0xFF, 1);  // heating
    const int16_t pv = static_cast<int16_t>(ReadOne(unit, 0x0100, 900));
    EXPECT_NEAR(pv, 1500, 20);
}

TEST(Qm6SimProgram, WritesTheComMapLineAndAnswersControlCommands)
{
    TempDir dir;
    const std::string file = dir.File("com.env");
    SimBus bus({"--devices", "1", "--com", "7", "--com-file", file});
    std::string line;
    ASSERT_TRUE(ReadWholeFile(file, line));
    EXPECT_EQ(line, "TERVANA_COM_MAP=7=" + bus.PtyPath() + "\n");

    EXPECT_EQ(bus.Command("stats"), "ok 0");
    EXPECT_EQ(bus.Command("alarm 2 0 1").rfind("error", 0), 0u);  // there is one device
    EXPECT_EQ(bus.Command("fault sparks").rfind("error", 0), 0u);
    EXPECT_EQ(bus.Command("fault silence 1 write"), "ok");
    EXPECT_EQ(bus.Command("fault silence write"), "ok");
    EXPECT_EQ(bus.Command("set 1 0x08 1200"), "ok");
}

TEST(Qm6SimProgram, RefusesBadOptions)
{
    for (const char* option : {"--bogus", "--channels", "--channels 9", "--fault sparks", "--com-file x", "--silent 3",
                               "--devices 21846"}) {
        SCOPED_TRACE(option);
        std::vector<std::string> args;
        for (std::istringstream words(option); !words.eof();) {
            args.emplace_back();
            words >> args.back();
        }
        EXPECT_THROW(SimBus bus(args), std::runtime_error);
    }
}

// At 1200 baud the request (8 bytes) and the reply (7 bytes) spend 125 ms on the wire.
TEST(Qm6SimProgram, PacesRepliesAtTheBaudRate)
{
    SimBus bus({"--devices", "1", "--baud", "1200"});
    ASSERT_EQ(bus.OpenPort(1200), COMM_OK);
    uint16_t value = 0;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(ModbusReadRegisters(1, 0, 1, &value), COMM_OK);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(125));
}
