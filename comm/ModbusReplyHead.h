#pragma once
#include <cstddef>
#include <cstdint>

// What the bytes at the head of the receive buffer are while a request waits for its reply.
// A reply carries no request number, but a whole frame of another shape (another station,
// function or length, with a CRC that fits) is a late answer to an earlier request and is
// skipped; a Modbus exception from the asked station answers the request.

struct AwaitedReply {
    uint8_t station = 0;
    uint8_t function = 0;
    size_t length = 0;
};

enum class ReplyHeadKind {
    Awaited,    // may be the reply: wait until exactly its length is held
    Exception,  // the asked station refused the request: code in `exceptionCode`
    Foreign,    // a whole frame of another request, `length` bytes long: skip it
};

struct ReplyHead {
    ReplyHeadKind kind = ReplyHeadKind::Awaited;
    size_t length = 0;
    uint8_t exceptionCode = 0;
};

ReplyHead ClassifyReplyHead(const uint8_t* bytes, size_t size, const AwaitedReply& awaited);
