#include "comm/CommResult.h"

#include <gtest/gtest.h>

TEST(CommResult, TextsAndStringIds)
{
    const struct {
        int code;
        unsigned id;
        const char* text;
    } cases[] = {
        {COMM_PORT_BUSY, 34664, "(COM3)通讯错误, 请检查串口是否被占用！"},
        {COMM_OK, 34665, "(COM3)通讯错误, 执行正确"},
        {COMM_TIMEOUT, 34666, "(COM3)通讯错误, 通讯超时"},
        {COMM_CRC_ERROR, 34668, "(COM3)通讯错误, 校验错误"},
        {COMM_READ_ERROR, 34671, "(COM3)通讯错误, 读取错误"},
        {COMM_UNKNOWN_ERROR, 34672, "(COM3)通讯错误, 未知错误"},
        {42, 34672, "(COM3)通讯错误, 未知错误"},
        {-1, 34672, "(COM3)通讯错误, 未知错误"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommResultStringId(c.code), c.id) << c.code;
        EXPECT_EQ(FormatCommResult(c.code, 3), c.text) << c.code;
    }
}

// A refusal says what it is: the write-error text with the exception's code and meaning.
TEST(CommResult, ExceptionReplyIsNamed)
{
    EXPECT_EQ(FormatCommResult(COMM_WRITE_ERROR, 9, 0x02), "(COM9)通讯错误, 写入错误 (异常码 02: 非法数据地址)");
    EXPECT_EQ(FormatCommResult(COMM_WRITE_ERROR, 9, 0x42), "(COM9)通讯错误, 写入错误 (异常码 42: 未知异常)");
    EXPECT_EQ(FormatCommResult(COMM_TIMEOUT, 9, 0), "(COM9)通讯错误, 通讯超时");
}

// A user action's box names the request that failed for good: station, register and what
// happened to it, also when the action reports another code (a scan's read error).
TEST(CommResult, FailedRequestIsNamed)
{
    EXPECT_EQ(FormatCommResult(COMM_READ_ERROR, 9, CommFailure{1, 0x0000, COMM_TIMEOUT, 0}),
              "(COM9)通讯错误, 读取错误 (站号 1, 寄存器 0000H: 通讯超时)");
    EXPECT_EQ(FormatCommResult(COMM_CRC_ERROR, 9, CommFailure{3, 0x0110, COMM_CRC_ERROR, 0}),
              "(COM9)通讯错误, 校验错误 (站号 3, 寄存器 0110H: 校验错误)");
    EXPECT_EQ(FormatCommResult(COMM_WRITE_ERROR, 9, CommFailure{2, 0x0105, COMM_WRITE_ERROR, 0x02}),
              "(COM9)通讯错误, 写入错误 (异常码 02: 非法数据地址) (站号 2, 寄存器 0105H: 写入错误)");
    EXPECT_EQ(FormatCommResult(COMM_TIMEOUT, 9, CommFailure{}), "(COM9)通讯错误, 通讯超时");
}
