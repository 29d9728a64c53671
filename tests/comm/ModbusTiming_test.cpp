#include "comm/ModbusFrames.h"
#include "comm/ModbusTiming.h"
#include "model/SerialSettings.h"

#include <gtest/gtest.h>

namespace {

using std::chrono::milliseconds;

constexpr uint8_t kRead = kFunctionReadRegisters;

// A read of one register (8 + 7 bytes) at 38400 baud: 4 ms on the wire.
milliseconds ReadTimeout(uint8_t station)
{
    return ReplyTimeout(station, kRead, 8, 7);
}

void Answer(uint8_t station, uint8_t function, milliseconds turnaround)
{
    NoteReplyTime(station, function, 8, 7, WireTime(8 + 7) + turnaround);
}

class ModbusTimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_SerialBaudRate = 38400;
        ForgetReplyTimes();
    }
    void TearDown() override { ForgetReplyTimes(); }
};

}  // namespace

// A station not yet heard from gets the whole 500 ms (the bulk request its frames' wire time
// on top); one that has shown its pace gets twice its slowest recent turn-around, between the
// wire time plus 100 ms and those 500 ms.
TEST_F(ModbusTimingTest, TimeOutFollowsTheStationsPaceWithinTheLongest)
{
    const milliseconds wire = std::chrono::ceil<milliseconds>(WireTime(8 + 7));
    EXPECT_EQ(ReadTimeout(2), milliseconds(500));
    const milliseconds bulkWire = std::chrono::ceil<milliseconds>(WireTime(5 + 725));
    EXPECT_EQ(ReplyTimeout(1, kFunctionReadAllDevices, 5, 725), bulkWire + milliseconds(500));

    const struct {
        milliseconds turnaround;
        milliseconds expected;
    } cases[] = {
        {milliseconds(2), wire + milliseconds(100)},  // prompt: the least
        {milliseconds(150), wire + milliseconds(300)},
        {milliseconds(250), milliseconds(500)},  // capped
        {milliseconds(450), milliseconds(500)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.turnaround.count());
        ForgetReplyTimes();
        for (int i = 0; i < 2; ++i) {
            Answer(2, kRead, c.turnaround);
            EXPECT_EQ(ReadTimeout(2), milliseconds(500)) << "two answers do not show a pace yet";
        }
        Answer(2, kRead, c.turnaround);
        EXPECT_EQ(ReadTimeout(2), c.expected);
    }
}

// One late answer widens the time-out at once; it narrows again once it is no longer among the
// recent answers. Each station and function keeps its own pace.
TEST_F(ModbusTimingTest, LateAnswerWidensAtOnceForItsStationAndFunctionAlone)
{
    const milliseconds wire = std::chrono::ceil<milliseconds>(WireTime(8 + 7));
    for (uint8_t station : {2, 3}) {
        for (int i = 0; i < 3; ++i) {
            Answer(station, kRead, milliseconds(1));
            Answer(station, kFunctionWriteRegisters, milliseconds(1));
        }
    }
    Answer(2, kRead, milliseconds(120));
    EXPECT_EQ(ReadTimeout(2), wire + milliseconds(240));
    EXPECT_EQ(ExpectedTurnaround(2, kRead), milliseconds(1));  // what it took at least
    EXPECT_EQ(ReadTimeout(3), wire + milliseconds(100));
    EXPECT_EQ(ReplyTimeout(2, kFunctionWriteRegisters, 8, 7), wire + milliseconds(100));
    for (int i = 0; i < 8; ++i) {
        Answer(2, kRead, milliseconds(1));
    }
    EXPECT_EQ(ReadTimeout(2), wire + milliseconds(100));
}
