#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// MD5 message digest (RFC 1321), fed in pieces of any size.
class Md5 {
public:
    using Digest = std::array<uint8_t, 16>;

    void Update(const void* data, size_t size);
    // Pads the message and returns its digest; the object starts over afterwards.
    Digest Finish();

private:
    void Transform(const uint8_t* block);

    std::array<uint32_t, 4> m_state = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    std::array<uint8_t, 64> m_buffer{};
    uint64_t m_length = 0;  // bytes fed so far
};

// The digest as 32 lower-case hexadecimal characters, high half of each byte first.
std::string Md5Hex(const Md5::Digest& digest);
