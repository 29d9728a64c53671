#include "LibmodbusSlave.h"
#include "SimBus.h"

#include "comm/ComPort.h"
#include "comm/ModbusMaster.h"
#include "model/SerialSettings.h"

#include <gtest/gtest.h>

#include <chrono>

// Our master against libmodbus's RTU slave, an implementation written apart from ours.
class LibmodbusPeer : public testing::Test {
protected:
    static constexpr int kCom = 12;

    void SetUp() override
    {
        MapComPort(kCom, slave.PortPath());
        g_SerialPortNumber = kCom;
        ASSERT_EQ(OpenSharedComPort(), COMM_OK);
    }
    void TearDown() override { CloseSharedComPort(); }

    LibmodbusSlave slave{2};
};

TEST_F(LibmodbusPeer, ReadsHoldingRegisters)
{
    for (uint16_t i = 0; i < 8; ++i) {
        slave.Registers()[0x0100 + i] = static_cast<uint16_t>(0xA000 + i * 0x0101);
    }
    uint16_t values[8] = {};
    ASSERT_EQ(ModbusReadRegisters(2, 0x0100, 8, values), COMM_OK);
    for (uint16_t i = 0; i < 8; ++i) {
        EXPECT_EQ(values[i], 0xA000 + i * 0x0101);
    }
}

TEST_F(LibmodbusPeer, WritesOneRegister)
{
    ASSERT_EQ(ModbusWriteRegister(2, 0x0105, 0x1234), COMM_OK);
    EXPECT_EQ(slave.Registers()[0x0105], 0x1234);
    uint16_t value = 0;
    ASSERT_EQ(ModbusReadRegisters(2, 0x0105, 1, &value), COMM_OK);
    EXPECT_EQ(value, 0x1234);
}

// libmodbus answers an address beyond its table with a 5-byte exception: a refusal, told
// at once with its code, not a time-out.
TEST_F(LibmodbusPeer, ExceptionReplyIsARefusal)
{
    uint16_t value = 0;
    uint8_t code = 0;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ModbusReadRegisters(2, 2000, 1, &value, &code), COMM_READ_ERROR);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(code, 0x02);
    code = 0;
    EXPECT_EQ(ModbusWriteRegister(2, 2000, 1, &code), COMM_WRITE_ERROR);
    EXPECT_EQ(code, 0x02);
    EXPECT_EQ(ModbusReadRegisters(2, 0, 1, &value), COMM_OK);
}
