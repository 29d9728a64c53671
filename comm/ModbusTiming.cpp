#include "comm/ModbusTiming.h"

#include "comm/ModbusFrames.h"
#include "model/SerialSettings.h"

#include <algorithm>
#include <deque>
#include <map>

namespace {

using std::chrono::microseconds;
using std::chrono::milliseconds;

// Time the main unit may take to turn a request round, also for a short reply.
constexpr milliseconds kLeastTurnaround{100};
// The longest a request waits for its reply beyond (for the bulk request) its wire time.
constexpr milliseconds kLongestTimeout{500};
// How many answers of a station show its pace, and how many recent ones it follows.
constexpr size_t kAnswersShowingPace = 3;
constexpr size_t kRecentAnswers = 8;
// USB adapters hand bytes on in chunks up to 16 ms apart, longer than 3.5 characters at
// any usual baud rate.
constexpr milliseconds kMinFrameGap{20};

// The recent turn-arounds per station and function, newest last.
std::map<std::pair<uint8_t, uint8_t>, std::deque<microseconds>> g_turnarounds;

milliseconds WireMs(size_t bytes)
{
    return std::chrono::ceil<milliseconds>(WireTime(bytes));
}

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

milliseconds LeastReplyTimeout(size_t requestBytes, size_t replyBytes)
{
    // A long reply may also come in slower than its wire time (a main unit that gathers it).
    const milliseconds margin = std::max(kLeastTurnaround, std::chrono::ceil<milliseconds>(WireTime(replyBytes) / 4));
    return WireMs(requestBytes + replyBytes) + margin;
}

milliseconds LongestReplyTimeout(uint8_t function, size_t requestBytes, size_t replyBytes)
{
    const milliseconds longest =
        function == kFunctionReadAllDevices ? WireMs(requestBytes + replyBytes) + kLongestTimeout : kLongestTimeout;
    return std::max(longest, LeastReplyTimeout(requestBytes, replyBytes));
}

milliseconds ReplyTimeout(uint8_t station, uint8_t function, size_t requestBytes, size_t replyBytes)
{
    const auto found = g_turnarounds.find({station, function});
    const milliseconds longest = LongestReplyTimeout(function, requestBytes, replyBytes);
    if (found == g_turnarounds.end() || found->second.size() < kAnswersShowingPace) {
        return longest;
    }
    const auto slowest = *std::max_element(found->second.begin(), found->second.end());
    const milliseconds paced = WireMs(requestBytes + replyBytes) + 2 * std::chrono::ceil<milliseconds>(slowest);
    return std::clamp(paced, LeastReplyTimeout(requestBytes, replyBytes), longest);
}

milliseconds ExpectedTurnaround(uint8_t station, uint8_t function)
{
    const auto found = g_turnarounds.find({station, function});
    if (found == g_turnarounds.end() || found->second.empty()) {
        return milliseconds{0};
    }
    return std::chrono::floor<milliseconds>(*std::min_element(found->second.begin(), found->second.end()));
}

void NoteReplyTime(uint8_t station, uint8_t function, size_t requestBytes, size_t replyBytes,
                   std::chrono::steady_clock::duration took)
{
    const auto turnaround = std::chrono::duration_cast<microseconds>(took) - WireTime(requestBytes + replyBytes);
    std::deque<microseconds>& recent = g_turnarounds[{station, function}];
    recent.push_back(std::max(microseconds{0}, turnaround));
    if (recent.size() > kRecentAnswers) {
        recent.pop_front();
    }
}

void ForgetReplyTimes()
{
    g_turnarounds.clear();
}

milliseconds FrameGap()
{
    // 3.5 characters, rounded up.
    return std::max(kMinFrameGap, std::chrono::ceil<milliseconds>(WireTime(7) / 2));
}
