#include "comm/ModbusTiming.h"

#include "model/SerialSettings.h"

#include <algorithm>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Time the main unit may take to turn a request round, also for a short reply.
constexpr milliseconds kLeastTurnaround{100};
// USB adapters hand bytes on in chunks up to 16 ms apart, longer than 3.5 characters at
// any usual baud rate.
constexpr milliseconds kMinFrameGap{20};

}  // namespace

int BitsPerCharacter()
{
    const int parity = g_SerialParity.load() != 0 ? 1 : 0;
    const int stop = g_SerialStopBits.load() == 1 ? 2 : 1;
    return 1 + std::clamp(g_SerialDataBits.load(), 5, 8) + parity + stop;
}

microseconds WireTime(size_t bytes)
{
    const long long baud = std::max(1, g_SerialBaudRate.load());
    return microseconds{(static_cast<long long>(bytes) * BitsPerCharacter() * 1000000 + baud - 1) / baud};
}

milliseconds ReplyTimeout(size_t requestBytes, size_t replyBytes)
{
    // A long reply may also come in slower than its wire time (a main unit that gathers it).
    const milliseconds margin = std::max(kLeastTurnaround, std::chrono::ceil<milliseconds>(WireTime(replyBytes) / 4));
    return std::chrono::ceil<milliseconds>(WireTime(requestBytes + replyBytes)) + margin;
}

milliseconds FrameGap()
{
    // 3.5 characters, rounded up.
    return std::max(kMinFrameGap, std::chrono::ceil<milliseconds>(WireTime(7) / 2));
}
