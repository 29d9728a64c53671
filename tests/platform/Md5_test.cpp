/*
 * Tests the Md5 class. Update takes bytes in any pieces, Finish returns the digest and Md5Hex
 * turns it into lowercase hex. The cases cover the standard's test suite, lengths around the
 * 64-byte block and its padding, split input, a million bytes, and reuse of one object after
 * Finish.
 */
#include "platform/Md5.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

std::string DigestOf(const std::string& bytes)
{
    Md5 md5;
    md5.Update(bytes.data(), bytes.size());
    return Md5Hex(md5.Finish());
}

// Eighty bytes, one 64-byte block and 16 more, so padding falls in the second block.
const std::string kEighty = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";

}  // namespace

TEST(Md5, TestSuiteOfTheStandard)
{
    const struct {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {kEighty.c_str(), "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DigestOf(c.message), c.digest) << '"' << c.message << '"';
    }
}

// Lengths around the padding boundary (56 bytes modulo 64) and whole blocks; the message
// is the bytes 0, 1, 2, ... and the expected digests come from Python's hashlib.
TEST(Md5, LengthsAroundThePaddingBoundary)
{
    const struct {
        size_t length;
        const char* digest;
    } cases[] = {
        {55, "6912ee65fff2d9f9ce2508cddf8bcda0"},  {56, "51fdd1acda72405dfdfa03fcb85896d7"},
        {63, "48a6295221902e8e0938f773a7185e72"},  {64, "b2d3f56bc197fd985d5965079b5e7148"},
        {65, "8bd7053801c768420faf816fadba971c"},  {119, "1c772251899a7ff007400b888d6b2042"},
        {120, "b7ba1efc6022e9ed272f00b8831e26e6"}, {128, "37eff01866ba3f538421b30b7cbefcac"},
    };
    // At 55 bytes the 0x80 padding byte and the 8-byte length still fit one block, 55 + 1 + 8 =
    // 64. At 56 bytes they spill into a second block, and 119 and 120 repeat that boundary one
    // block later.
    for (const auto& c : cases) {
        std::string message;
        for (size_t i = 0; i < c.length; ++i) {
            message += char(i);
        }
        EXPECT_EQ(DigestOf(message), c.digest) << c.length << " bytes";
    }
}

TEST(Md5, PiecesGiveTheDigestOfTheWhole)
{
    // Piece sizes around 64 make Update carry part of a block from one call to the next. std::min
    // shortens the last piece when 80 is not a multiple of the size.
    for (const size_t piece : {1, 3, 55, 63, 64, 65}) {
        Md5 md5;
        for (size_t at = 0; at < kEighty.size(); at += piece) {
            md5.Update(kEighty.data() + at, std::min(piece, kEighty.size() - at));
        }
        EXPECT_EQ(Md5Hex(md5.Finish()), "57edf4a22be3c955ac49da2e2107b67a") << "pieces of " << piece;
    }
}

TEST(Md5, MillionBytesAndStartingOverAfterFinish)
{
    Md5 md5;
    const std::string thousand(1000, 'a');
    for (int i = 0; i < 1000; ++i) {
        // 1000 calls of 1000 bytes give one million 'a' bytes.
        md5.Update(thousand.data(), thousand.size());
    }
    EXPECT_EQ(Md5Hex(md5.Finish()), "7707d6ae4e027c70eea2a935c2296f21");
    // After Finish the same object starts a fresh message, so "abc" gives the digest of a new
    // object.
    md5.Update("abc", 3);
    EXPECT_EQ(Md5Hex(md5.Finish()), "900150983cd24fb0d6963f7d28e17f72");
}
