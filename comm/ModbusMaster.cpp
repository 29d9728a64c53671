#include "comm/ModbusMaster.h"

#include "comm/ComPort.h"
#include "comm/ModbusCrc.h"
#include "comm/ModbusFrames.h"
#include "comm/ModbusReceiveBuffer.h"
#include "comm/ModbusReplyHead.h"
#include "comm/ModbusTiming.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

std::recursive_mutex g_SerialMutex;

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// After a request timed out unheard, its reply may still come. One of another shape is told
// apart by what it is; another request of the same shape waits until the late window has
// passed (or the late reply has come and gone) before it goes out. The same request again
// goes out at once, or is first listened for (the bulk request): the late reply answers it as
// well as its own, and the window then covers its own reply too, once. The serial worker
// alone runs exchanges.
struct LateWindow {
    std::vector<uint8_t> request;
    AwaitedReply shape;
    Clock::time_point sentAt;
    Clock::time_point until;
    bool answered = false;  // a reply was taken by the same request sent again
};
std::optional<LateWindow> g_lateWindow;
// The late reply of a read that timed out, come while another request awaited its own, and the
// request it answers: kept for ModbusTakeLateRead.
struct LateRead {
    std::vector<uint8_t> request;
    std::vector<uint8_t> reply;
};
std::optional<LateRead> g_lateRead;
// How many late reads were kept so far: an exchange that times out drops only one kept before it.
uint64_t g_lateReadsKept = 0;
// The adapter handed the last request back ahead of its reply.
std::atomic<bool> g_adapterEchoes{false};
// What the running user action's request that failed for good was; none outside one.
CommFailure* g_userActionFailure = nullptr;
// A user action sends a request again: it waits the longest time-out for the reply, which a
// busy machine may have held up past the station's pace.
bool g_tryingAgain = false;

// How long after its request a late reply is still waited for: twice its time-out, at least
// a second.
constexpr milliseconds kLeastLateWindow{1000};

milliseconds LateWindowOf(milliseconds timeout)
{
    return std::max(2 * timeout, kLeastLateWindow);
}

bool SameShape(const AwaitedReply& a, const AwaitedReply& b)
{
    return a.station == b.station && a.function == b.function && a.length == b.length;
}

// Everything that arrives is discarded until the line has been quiet for a frame gap after
// it (after now, when a reply was just `heard`), or `bound` has passed.
void WaitOutLine(Clock::time_point bound, bool heard)
{
    const milliseconds gap = FrameGap();
    uint32_t seen = g_RxBuffer.Count();
    heard = heard || seen > 0;
    for (;;) {
        const auto quietUntil = heard ? std::min(bound, Clock::now() + gap) : bound;
        if (!g_RxBuffer.WaitForMoreThan(seen, quietUntil)) {
            break;
        }
        heard = true;
        seen = g_RxBuffer.Count();
        if (seen >= ModbusReceiveBuffer::kKept) {
            g_RxBuffer.Clear();  // kept full, it would hear nothing more
            seen = 0;
        }
    }
    g_RxBuffer.Clear();
}

void ExpireLateWindow()
{
    if (g_lateWindow && Clock::now() >= g_lateWindow->until) {
        g_lateWindow.reset();
    }
}

// Whether the late reply watched for answers `request` as well: it is the same request.
bool LateReplyAnswers(const std::vector<uint8_t>& request)
{
    ExpireLateWindow();
    return g_lateWindow && g_lateWindow->request == request;
}

void WaitOutLateWindow(const std::vector<uint8_t>& request, const AwaitedReply& awaited)
{
    ExpireLateWindow();
    if (g_lateWindow && SameShape(g_lateWindow->shape, awaited) && !LateReplyAnswers(request)) {
        g_RxBuffer.Clear();  // what earlier exchanges left is no sign of the late reply
        WaitOutLine(g_lateWindow->until, false);
        g_lateWindow.reset();
    }
}

// The late reply watched for came whole now: its station's time-out widens to take the next
// one as late in time.
void NoteLateReply()
{
    NoteReplyTime(g_lateWindow->shape.station, g_lateWindow->shape.function, g_lateWindow->request.size(),
                  g_lateWindow->shape.length, Clock::now() - g_lateWindow->sentAt);
}

// A whole frame skipped ahead of another reply that is the late reply of the read watched for
// is kept, and nothing more is watched for.
void KeepIfLateRead(const uint8_t* frame, size_t length)
{
    if (g_lateWindow && !g_lateWindow->answered && g_lateWindow->shape.function == kFunctionReadRegisters &&
        frame[0] == g_lateWindow->shape.station && frame[1] == kFunctionReadRegisters &&
        length == g_lateWindow->shape.length) {
        NoteLateReply();
        g_lateRead = LateRead{g_lateWindow->request, std::vector<uint8_t>(frame, frame + length)};
        ++g_lateReadsKept;
        g_lateWindow.reset();
    }
}

// The late reply of the read watched for, come whole after its wait timed out and before another
// request goes out, is kept rather than discarded with what else the line left (what the line
// holds is taken first). The same request sent again takes its own answer.
void KeepLateReadLeftOnTheLine(bool sameRequestAgain)
{
    if (sameRequestAgain || !g_lateWindow || g_lateWindow->answered ||
        g_lateWindow->shape.function != kFunctionReadRegisters) {
        return;
    }
    g_RxBuffer.WaitForMoreThan(g_RxBuffer.Count(), Clock::now());
    const size_t length = g_lateWindow->shape.length;
    std::vector<uint8_t> held(g_RxBuffer.Count());
    g_RxBuffer.CopyOut(0, held.data(), held.size());
    if (held.size() == length && ModbusCrcMatches(held.data(), length)) {
        KeepIfLateRead(held.data(), length);
    }
}

// Whether the bytes held from `head` on may be the request handed back by an adapter that echoes.
enum class Echo { No, Partly, Whole };
Echo EchoAt(const std::vector<uint8_t>& request, const std::vector<uint8_t>& held, size_t head)
{
    const size_t length = std::min(request.size(), held.size() - head);
    if (request.empty() || length == 0 || !std::equal(request.begin(), request.begin() + length, held.begin() + head)) {
        return Echo::No;
    }
    return length == request.size() ? Echo::Whole : Echo::Partly;
}

// Whether the bytes held from `head` on are a whole reply of the awaited shape, CRC and all,
// and then the station and function of another.
bool AnotherReplyFollows(const std::vector<uint8_t>& held, size_t head, const AwaitedReply& awaited)
{
    const size_t next = head + awaited.length;
    return held.size() >= next + 2 && held[next] == awaited.station && held[next + 1] == awaited.function &&
           ModbusCrcMatches(held.data() + head, awaited.length);
}

// What the receive buffer gave while a request waited for its reply.
enum class Received { Reply, Exception, Nothing, Partial };

// A reply still coming past its time-out comes in pieces no further apart than this: a USB
// adapter hands bytes on every 16 ms, later on a busy machine.
constexpr milliseconds kReplyPieceGap{50};

// Waits until `deadline` for exactly the awaited reply, skipping the request handed back by an
// adapter that echoes (its exact bytes first, which wait for their end) and whole frames of other
// requests ahead of it and whole replies of its shape followed by another (their bytes count in
// `head` of `held`, which mirrors the buffer); a reply
// begun by then is waited for while it keeps coming (pieces within kReplyPieceGap), until `grace`
// at most. One that grew past its length can never complete. An exception from the asked
// station ends the wait with its code in `exceptionCode`.
Received Receive(const std::vector<uint8_t>& request, const AwaitedReply& awaited, Clock::time_point deadline,
                 Clock::time_point grace, std::vector<uint8_t>& held, size_t& head, uint8_t& exceptionCode)
{
    const milliseconds gap = std::max(FrameGap(), kReplyPieceGap);
    bool echoHeard = false;
    bool echoPossible = !request.empty();
    for (;;) {
        const Echo echo = echoPossible ? EchoAt(request, held, head) : Echo::No;
        if (echo == Echo::Whole) {
            echoPossible = false;
            // A reply may be the request's very bytes (the bulk reply for no device): then
            // nothing follows it.
            if (request.size() != awaited.length || held.size() - head > request.size() ||
                g_RxBuffer.WaitForMoreThan(static_cast<uint32_t>(held.size()), Clock::now() + gap)) {
                head += request.size();
                echoHeard = true;
            }
            continue;
        }
        if (echo == Echo::No) {
            echoPossible = echoPossible && held.size() == head;
            for (;;) {
                const ReplyHead found = ClassifyReplyHead(held.data() + head, held.size() - head, awaited);
                if (found.kind == ReplyHeadKind::Exception) {
                    exceptionCode = found.exceptionCode;
                    return Received::Exception;
                }
                if (found.kind == ReplyHeadKind::Awaited) {
                    // A whole frame of the awaited shape followed by the head of another: the
                    // late answer to this request's earlier try (or to one of its shape
                    // before), come together with its own; the last one answers this request.
                    if (!AnotherReplyFollows(held, head, awaited)) {
                        break;
                    }
                    head += awaited.length;
                    continue;
                }
                KeepIfLateRead(held.data() + head, found.length);
                head += found.length;
            }
            if (held.size() - head == awaited.length) {
                g_adapterEchoes = echoHeard;
                return Received::Reply;
            }
            // A reply longer than the 1024 bytes the buffer keeps can never complete.
            if (held.size() - head > awaited.length) {
                return Received::Partial;
            }
        }
        const bool begun = held.size() > head;
        const auto until = begun ? std::min(grace, std::max(deadline, Clock::now() + gap)) : deadline;
        if (!g_RxBuffer.WaitForMoreThan(static_cast<uint32_t>(held.size()), until)) {
            if (echo == Echo::Partly && Clock::now() < grace) {
                echoPossible = false;  // the request's first bytes, then quiet: a reply after all
                continue;
            }
            return begun ? Received::Partial : Received::Nothing;
        }
        const size_t before = held.size();
        held.resize(g_RxBuffer.Count());
        g_RxBuffer.CopyOut(before, held.data() + before, held.size() - before);
    }
}

milliseconds TimeoutOf(const std::vector<uint8_t>& request, const AwaitedReply& awaited)
{
    return g_tryingAgain ? LongestReplyTimeout(awaited.function, request.size(), awaited.length)
                         : ReplyTimeout(awaited.station, awaited.function, request.size(), awaited.length);
}

// Before the same request goes out again, its late reply is listened for until `until` (a
// reply begun by then, until its end): true when it came whole and landed in `reply`. A late
// reply that came damaged, or none after one was taken already, leaves nothing to watch for.
bool ListenForLateReply(const AwaitedReply& awaited, Clock::time_point until, std::vector<uint8_t>& reply)
{
    std::vector<uint8_t> held;
    size_t head = 0;
    uint8_t ignored = 0;
    const Received received = Receive({}, awaited, until, until + TimeoutOf(g_lateWindow->request, awaited), held,
                                      head, ignored);
    if (received == Received::Reply) {
        NoteLateReply();
        reply.assign(held.begin() + static_cast<std::ptrdiff_t>(head), held.end());
        g_RxBuffer.Clear();
        g_lateWindow.reset();
        return true;
    }
    if (received != Received::Nothing || g_lateWindow->answered) {
        g_lateWindow.reset();
    }
    return false;
}

// Sends the request and waits for exactly the awaited reply, which lands in `reply`; whole frames
// of other requests ahead of it are skipped, and a reply begun within the time-out is taken when it
// ends. An exception from the asked station ends the wait with COMM_READ_ERROR and its code in
// `exceptionCode`. After a time-out a reply begun is waited out, `beforeWaitOut` first (when
// given), and when none was heard a late one is watched for. When the same request timed out
// before, its late reply is first listened for until `listenUntil` (when given) and taken as the
// answer when it comes.
COMM_RESULT Exchange(const std::vector<uint8_t>& request, const AwaitedReply& awaited, std::vector<uint8_t>& reply,
                     uint8_t* exceptionCode = nullptr, const std::function<void()>& beforeWaitOut = {},
                     std::optional<Clock::time_point> listenUntil = std::nullopt)
{
    WaitOutLateWindow(request, awaited);
    if (g_lateRead && g_lateRead->request == request) {
        g_lateRead.reset();  // asked again: its new answer is the one to take
    }
    if (listenUntil && LateReplyAnswers(request) && ListenForLateReply(awaited, *listenUntil, reply)) {
        return COMM_OK;
    }
    const bool lateReplyAnswers = LateReplyAnswers(request);
    SComPort* port = g_pComPort;
    KeepLateReadLeftOnTheLine(lateReplyAnswers);
    DiscardComPortInput(port);
    if (!port || !port->IsOpen()) {
        return COMM_PORT_NOT_OPEN;
    }
    if (!WriteComPort(request.size(), port, request.data())) {
        return COMM_WRITE_ERROR;
    }
    // Counted from when the request left for the line (a write that a busy machine or a full
    // line held up eats none of it): the time-out follows the station's pace.
    const milliseconds timeout = TimeoutOf(request, awaited);
    const auto sentAt = Clock::now();
    const auto deadline = sentAt + timeout;
    std::vector<uint8_t> held;
    size_t head = 0;  // bytes of other requests' frames skipped
    uint8_t refusal = 0;
    const uint64_t lateReadsKeptBefore = g_lateReadsKept;
    switch (Receive(request, awaited, deadline, deadline + timeout, held, head, refusal)) {
    case Received::Exception:
        if (exceptionCode != nullptr) {
            *exceptionCode = refusal;
        }
        return COMM_READ_ERROR;
    case Received::Nothing:
        // A late read that came during this wait (a main unit held up, answering it before
        // this request) is still the answer to its request.
        if (g_lateReadsKept == lateReadsKeptBefore) {
            g_lateRead.reset();
        }
        g_lateWindow = LateWindow{request, awaited, sentAt, sentAt + LateWindowOf(timeout)};
        return COMM_TIMEOUT;
    case Received::Partial:
        if (beforeWaitOut) {
            beforeWaitOut();
        }
        WaitOutLine(deadline + timeout, true);
        return COMM_TIMEOUT;
    case Received::Reply:
        break;
    }
    reply.assign(held.begin() + static_cast<std::ptrdiff_t>(head), held.end());
    g_RxBuffer.Clear();  // what comes next is no part of this reply
    // Counted from the last request it may answer: one that ended sooner than the frames' wire
    // time after it is the late reply of the one sent before.
    auto took = Clock::now() - sentAt;
    if (lateReplyAnswers && took < WireTime(request.size() + reply.size())) {
        took = Clock::now() - g_lateWindow->sentAt;
    }
    NoteReplyTime(awaited.station, awaited.function, request.size(), reply.size(), took);
    if (lateReplyAnswers && !g_lateWindow->answered) {
        // The reply taken may have been the late one: this request's own may still follow.
        g_lateWindow->until = std::max(g_lateWindow->until, sentAt + LateWindowOf(timeout));
        g_lateWindow->answered = true;
    }
    return COMM_OK;
}

bool ReplyCrcMatches(const std::vector<uint8_t>& reply)
{
    return ModbusCrcMatches(reply.data(), reply.size());
}

// A reply of the right length and CRC that answers another request (a late reply to an
// earlier one) is refused, and what may still follow it is waited out.
COMM_RESULT RefuseForeignReply(milliseconds timeout, const std::function<void()>& beforeWaitOut = {})
{
    if (beforeWaitOut) {
        beforeWaitOut();
    }
    WaitOutLine(Clock::now() + timeout, true);
    return COMM_READ_ERROR;
}

COMM_RESULT ReadRegistersOnce(uint8_t station, uint16_t start, uint16_t count, uint16_t* values, uint8_t& refusal)
{
    std::vector<uint8_t> reply;
    const auto request = BuildReadRegistersRequest(station, start, count);
    const COMM_RESULT result =
        Exchange(request, {station, kFunctionReadRegisters, ReadRegistersReplyLength(count)}, reply, &refusal);
    if (result != COMM_OK) {
        return result;
    }
    if (!ReplyCrcMatches(reply)) {
        return COMM_CRC_ERROR;
    }
    if (reply[0] != station || reply[1] != kFunctionReadRegisters || reply[2] != static_cast<uint8_t>(2 * count)) {
        return RefuseForeignReply(LeastReplyTimeout(request.size(), reply.size()));
    }
    for (size_t j = 0; j < count; ++j) {
        values[j] = ReadBigEndian16(&reply[3 + 2 * j]);
    }
    return COMM_OK;
}

COMM_RESULT WriteRegisterOnce(uint8_t station, uint16_t address, uint16_t value, uint8_t& refusal)
{
    std::vector<uint8_t> reply;
    const auto request = BuildWriteRegisterRequest(station, address, value);
    const COMM_RESULT result =
        Exchange(request, {station, kFunctionWriteRegisters, kWriteRegisterReplyLength}, reply, &refusal);
    if (refusal != 0) {
        return COMM_WRITE_ERROR;
    }
    if (result != COMM_OK) {
        return result;
    }
    if (!ReplyCrcMatches(reply)) {
        return COMM_CRC_ERROR;
    }
    // The reply echoes station, function, address and count.
    if (!std::equal(request.begin(), request.begin() + 6, reply.begin())) {
        return RefuseForeignReply(LeastReplyTimeout(request.size(), reply.size()));
    }
    return COMM_OK;
}

// How often a user action sends a request that timed out or came back damaged.
constexpr int kUserActionTries = 3;

// Runs `attempt` (which sets the refusal it got) once, or within a user action until it is
// answered or has failed kUserActionTries times, the tries after the first with the longest
// time-out; a refusal is an answer. A request that failed
// for good is noted in the user action's failure.
template <typename Attempt>
COMM_RESULT Attempts(uint8_t station, uint16_t address, uint8_t* exceptionCode, Attempt attempt)
{
    const int tries = g_userActionFailure != nullptr ? kUserActionTries : 1;
    COMM_RESULT result = COMM_OK;
    uint8_t refusal = 0;
    for (int tried = 0; tried < tries; ++tried) {
        refusal = 0;
        g_tryingAgain = tried > 0;
        result = attempt(refusal);
        g_tryingAgain = false;
        const bool damagedOrLost =
            refusal == 0 && (result == COMM_TIMEOUT || result == COMM_CRC_ERROR || result == COMM_READ_ERROR);
        if (!damagedOrLost) {
            break;
        }
    }
    if (exceptionCode != nullptr && refusal != 0) {
        *exceptionCode = refusal;
    }
    if (result != COMM_OK && g_userActionFailure != nullptr) {
        *g_userActionFailure = CommFailure{station, address, result, refusal};
    }
    return result;
}

}  // namespace

UserActionRequests::UserActionRequests(CommFailure& failure) : m_outer(g_userActionFailure)
{
    g_userActionFailure = &failure;
}

UserActionRequests::~UserActionRequests()
{
    g_userActionFailure = m_outer;
}

COMM_RESULT ModbusReadRegisters(uint8_t station, uint16_t start, uint16_t count, uint16_t* values,
                                uint8_t* exceptionCode)
{
    std::lock_guard lock(g_SerialMutex);
    return Attempts(station, start, exceptionCode,
                    [&](uint8_t& refusal) { return ReadRegistersOnce(station, start, count, values, refusal); });
}

COMM_RESULT ModbusWriteRegister(uint8_t station, uint16_t address, uint16_t value, uint8_t* exceptionCode)
{
    if (g_pComPort) {
        g_pComPort->lastStation = station;
        g_pComPort->lastAddress = address;
    }
    return Attempts(station, address, exceptionCode,
                    [&](uint8_t& refusal) { return WriteRegisterOnce(station, address, value, refusal); });
}

COMM_RESULT ModbusReadAllDevices(uint16_t devices, uint8_t* blocks, const std::function<void()>& beforeWaitOut,
                                 std::optional<std::chrono::steady_clock::time_point> listenUntil)
{
    std::lock_guard lock(g_SerialMutex);
    std::vector<uint8_t> reply;
    const auto request = BuildReadAllDevicesRequest();
    const COMM_RESULT result = Exchange(
        request, {kMainUnitStation, kFunctionReadAllDevices, ReadAllDevicesReplyLength(devices)}, reply, nullptr,
        beforeWaitOut, listenUntil);
    if (result != COMM_OK) {
        return result;
    }
    if (reply[1] != kFunctionReadAllDevices) {
        return COMM_READ_ERROR;
    }
    if (!ReplyCrcMatches(reply)) {
        return COMM_CRC_ERROR;
    }
    if (reply[0] != kMainUnitStation) {
        return RefuseForeignReply(LeastReplyTimeout(request.size(), reply.size()), beforeWaitOut);
    }
    std::copy_n(reply.begin() + kBulkHeaderSize, kBulkBlockSize * devices, blocks);
    return COMM_OK;
}

std::chrono::milliseconds ModbusReadLateWait(uint8_t station, uint16_t start, uint16_t count)
{
    const AwaitedReply shape{station, kFunctionReadRegisters, ReadRegistersReplyLength(count)};
    if (!g_lateWindow || !SameShape(g_lateWindow->shape, shape) ||
        LateReplyAnswers(BuildReadRegistersRequest(station, start, count))) {
        return milliseconds{0};
    }
    return std::max(milliseconds{0}, std::chrono::ceil<milliseconds>(g_lateWindow->until - Clock::now()));
}

bool ModbusBulkReplyPending()
{
    return LateReplyAnswers(BuildReadAllDevicesRequest());
}

bool ModbusTakeLateRead(uint8_t station, uint16_t start, uint16_t count, uint16_t* values)
{
    if (!g_lateRead || g_lateRead->request != BuildReadRegistersRequest(station, start, count)) {
        return false;
    }
    for (size_t j = 0; j < count; ++j) {
        values[j] = ReadBigEndian16(&g_lateRead->reply[3 + 2 * j]);
    }
    g_lateRead.reset();
    return true;
}

bool ModbusAdapterEchoes()
{
    return g_adapterEchoes;
}

void ModbusForgetLateReply()
{
    g_lateWindow.reset();
    g_lateRead.reset();
}
