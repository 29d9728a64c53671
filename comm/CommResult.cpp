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

int KnownCode(int code)
{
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
