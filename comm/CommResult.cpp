/*
 * Turns COMM_RESULT codes into text for the user. The text comes from a table of nine formats
 * indexed by code. The three FormatCommResult overloads build on one another: the first adds the
 * COM number, the second appends a Modbus exception meaning, and the third appends the failed
 * request's station, register and result wording.
 */
#include "comm/CommResult.h"

#include <array>
#include <cstdio>

namespace {

constexpr std::array<const char*, 9> kFormats = {
    "(COM%d)通讯错误, 请检查串口是否被占用！",
    "(COM%d)通讯错误, 执行正确",
    "(COM%d)通讯错误, 通讯超时",
    "(COM%d)通讯错误, 串口无法打开",
    "(COM%d)通讯错误, 校验错误",
    "(COM%d)通讯错误, 固件版本相同",
    "(COM%d)通讯错误, 写入错误",
    "(COM%d)通讯错误, 读取错误",
    "(COM%d)通讯错误, 未知错误",
};

// The standard Modbus exception codes.
const char* ExceptionMeaning(uint8_t code)
{
    switch (code) {
    case 0x01: return "非法功能";
    case 0x02: return "非法数据地址";
    case 0x03: return "非法数据值";
    case 0x04: return "从站设备故障";
    case 0x05: return "确认";
    case 0x06: return "从站设备忙";
    case 0x08: return "存储奇偶性差错";
    case 0x0A: return "网关路径不可用";
    case 0x0B: return "网关目标设备响应失败";
    default: return "未知异常";
    }
}

int KnownCode(int code)
{
    // Codes outside the table fall back to COMM_UNKNOWN_ERROR, so 9 or -1 both give 8.
    return code >= 0 && code < static_cast<int>(kFormats.size()) ? code : COMM_UNKNOWN_ERROR;
}

}  // namespace

unsigned CommResultStringId(int code)
{
    return kCommResultFirstStringId + static_cast<unsigned>(KnownCode(code));
}

std::string FormatCommResult(int code, int comNumber)
{
    char text[128];
    std::snprintf(text, sizeof text, kFormats[static_cast<size_t>(KnownCode(code))], comNumber);
    return text;
}

std::string FormatCommResult(int code, int comNumber, uint8_t exceptionCode)
{
    std::string text = FormatCommResult(code, comNumber);
    if (exceptionCode != 0) {
        char detail[96];
        std::snprintf(detail, sizeof detail, " (异常码 %02X: %s)", exceptionCode, ExceptionMeaning(exceptionCode));
        text += detail;
    }
    return text;
}

std::string FormatCommResult(int code, int comNumber, const CommFailure& failure)
{
    std::string text = FormatCommResult(code, comNumber, failure.exceptionCode);
    // When failure.result is COMM_OK no request failed, so only the exception detail is added.
    if (failure.result == COMM_OK) {
        return text;
    }
    const std::string format = kFormats[static_cast<size_t>(KnownCode(failure.result))];
    // Keeps the wording after ", ": for result 2 this gives "通讯超时" from "(COM%d)通讯错误, 通讯超时".
    const std::string what = format.substr(format.find(", ") + 2);
    char detail[96];
    std::snprintf(detail, sizeof detail, " (站号 %u, 寄存器 %04XH: ", static_cast<unsigned>(failure.station),
                  static_cast<unsigned>(failure.address));
    return text + detail + what + ")";
}
