/*
 * Computes MD5 digests in pieces. Update collects bytes in m_buffer until a 64-byte block is whole
 * and hands each block to Transform, which folds it into the four-word m_state. Finish feeds the
 * padding and the bit length through Update itself, so the last blocks take the same path as the
 * data. It then writes the state out least significant byte first and resets the object. m_length
 * counts every byte fed and decides both how full the buffer is and how long the padding must be.
 */
#include "platform/Md5.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// floor(abs(sin(i + 1)) * 2^32) for i = 0..63.
constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Left-rotation amounts, four per round.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// Reads four bytes as one word, least significant byte first, whatever the machine's own byte
// order.
uint32_t LoadLittleEndian(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

void StoreLittleEndian(uint32_t value, uint8_t* bytes)
{
    for (int i = 0; i < 4; ++i) {
        bytes[i] = uint8_t(value >> (8 * i));
    }
}

}  // namespace

// Each of the 64 steps mixes one message word into a, with the round choosing the boolean function
// and the word. The registers then shift along one place, so each receives a new value every
// fourth step. The result is added to m_state, not stored over it.
void Md5::Transform(const uint8_t* block)
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        x[i] = LoadLittleEndian(block + 4 * i);
    }
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f = 0;
        int k = 0;
        switch (round) {
        case 0: f = (b & c) | (~b & d); k = i; break;                 // F
        // k picks the message word; for step 17, round 1 gives (85 + 1) % 16 = 6.
        case 1: f = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;  // G
        case 2: f = b ^ c ^ d; k = (3 * i + 5) % 16; break;           // H
        default: f = c ^ (b | ~d); k = (7 * i) % 16; break;           // I
        }
        const uint32_t rotated = std::rotl(a + f + x[k] + kSine[i], kShift[round][i % 4]);
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void Md5::Update(const void* data, size_t size)
{
    auto bytes = static_cast<const uint8_t*>(data);
    // Bytes left waiting by an earlier call; this is read before m_length grows below.
    size_t used = m_length % 64;
    m_length += size;
    if (used > 0) {
        const size_t take = std::min(size, 64 - used);
        std::memcpy(m_buffer.data() + used, bytes, take);
        bytes += take;
        size -= take;
        // Still short of a block: 10 buffered bytes plus 20 fed make 30, so nothing is transformed
        // yet.
        if (used + take < 64) {
            return;
        }
        Transform(m_buffer.data());
    }
    // Whole blocks are hashed straight from the caller's data, and only the remainder under 64
    // bytes is copied.
    for (; size >= 64; bytes += 64, size -= 64) {
        Transform(bytes);
    }
    std::memcpy(m_buffer.data(), bytes, size);
}

Md5::Digest Md5::Finish()
{
    // A one bit, zeros up to 56 bytes modulo 64, then the message length in bits (64-bit, little endian).
    uint8_t bitLength[8];
    // Taken before any padding is fed, since the Update calls below add to m_length.
    const uint64_t bits = m_length * 8;
    for (int i = 0; i < 8; ++i) {
        bitLength[i] = uint8_t(bits >> (8 * i));
    }
    const uint8_t padding[64] = {0x80};
    const size_t used = m_length % 64;
    // The padding makes the length field end a block exactly: with 60 bytes used, 120 - 60 = 60
    // bytes bring the count to 120, and the 8 length bytes make 128, two full blocks. Only the
    // first padding byte is 0x80; the rest are zeros.
    Update(padding, used < 56 ? 56 - used : 120 - used);
    Update(bitLength, sizeof bitLength);

    Digest digest;
    for (int i = 0; i < 4; ++i) {
        StoreLittleEndian(m_state[i], digest.data() + 4 * i);
    }
    *this = Md5();
    return digest;
}

std::string Md5Hex(const Md5::Digest& digest)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(32);
    // Each byte becomes two characters: 0xa5 gives 'a' then '5'.
    for (const uint8_t byte : digest) {
        text += kHex[byte >> 4];
        text += kHex[byte & 0x0f];
    }
    return text;
}
