#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>

// How long frames take on the line at the serial settings in force, and the time-outs fitted
// to them. A request waits for its reply at most 500 ms (the bulk request: its frames' time on
// the wire plus 500 ms) until its station has shown, for that function, that it answers
// sooner; from then on the wait follows the answers seen: the frames' wire time plus twice the
// slowest of the station's recent turn-arounds for that function, never less than the wire time
// plus 100 ms. The serial worker alone notes and asks for the turn-arounds.

// Bits a character takes: start bit, data bits, parity bit when one is set, stop bits.
int BitsPerCharacter();
// Time on the wire of `bytes` characters.
std::chrono::microseconds WireTime(size_t bytes);
// The time-out now of a request of `requestBytes` with `function` to `station`, whose reply
// has `replyBytes`.
std::chrono::milliseconds ReplyTimeout(uint8_t station, uint8_t function, size_t requestBytes, size_t replyBytes);
// The least and the most that time-out can be.
std::chrono::milliseconds LeastReplyTimeout(size_t requestBytes, size_t replyBytes);
std::chrono::milliseconds LongestReplyTimeout(uint8_t function, size_t requestBytes, size_t replyBytes);
// What the station's recent replies for the function took at least beyond both frames' wire
// time (a busy machine only adds to it), for reckoning bus time; 0 before it has answered.
std::chrono::milliseconds ExpectedTurnaround(uint8_t station, uint8_t function);
// A reply of `replyBytes` to a request of `requestBytes` ended `took` after the request was sent.
void NoteReplyTime(uint8_t station, uint8_t function, size_t requestBytes, size_t replyBytes,
                   std::chrono::steady_clock::duration took);
// Every station counts as not heard from yet.
void ForgetReplyTimes();
// The least quiet time that ends a frame on the line.
std::chrono::milliseconds FrameGap();
