#pragma once
#include <chrono>
#include <cstddef>

// How long frames take on the line at the serial settings in force, and the time-outs fitted
// to them: a request waits for its reply as long as both take on the wire plus a margin for
// the main unit's turn-around, so a silent instrument costs little more than its request.

// Bits a character takes: start bit, data bits, parity bit when one is set, stop bits.
int BitsPerCharacter();
// Time on the wire of `bytes` characters.
std::chrono::microseconds WireTime(size_t bytes);
// The time-out of a request of `requestBytes` whose reply has `replyBytes`.
std::chrono::milliseconds ReplyTimeout(size_t requestBytes, size_t replyBytes);
// The least quiet time that ends a frame on the line.
std::chrono::milliseconds FrameGap();
