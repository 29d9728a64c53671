#include "platform/AtomicFile.h"
#include "platform/CompoundFile.h"

#include "TempDir.h"
#include "XlsReadBack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

std::string Pattern(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 12345;
    for (char& b : bytes) {
        x = x * 1103515245 + 12345;
        b = static_cast<char>(x >> 24);
    }
    return bytes;
}

uint32_t HeaderField(const std::string& file, size_t offset)
{
    uint32_t v = 0;
    std::memcpy(&v, file.data() + offset, 4);
    return v;
}

}  // namespace

// Each size is read back by an independent reader after a strict check that every sector
// of the file belongs to exactly one chain and the header's counts match.
TEST(CompoundFile, StreamReadsBackAtEverySize)
{
    struct Case {
        size_t size;
        bool miniStream;
        bool difat;
    };
    const Case cases[] = {
        {1, true, false},
        {4095, true, false},             // largest mini stream
        {4096, false, false},            // the cutoff goes to regular sectors
        {100000, false, false},
        {7 * 1024 * 1024 + 300000, false, true},  // more than 109 FAT sectors
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string content = Pattern(c.size);
        const std::string file = BuildCompoundFile(u"Workbook", content);
        EXPECT_EQ(HeaderField(file, 0x3C) != 0xFFFFFFFE, c.miniStream);  // first mini FAT sector
        EXPECT_EQ(HeaderField(file, 0x48) > 0, c.difat);                 // DIFAT sector count
        ASSERT_TRUE(WriteFileAtomically(dir.File("cf.bin"), file));

        std::string output;
        ASSERT_TRUE(RunXlsReader("stream '" + dir.File("cf.bin") + "' '" + dir.File("stream.bin") + "'", output))
            << output;
        std::string readBack;
        ASSERT_TRUE(ReadWholeFile(dir.File("stream.bin"), readBack));
        EXPECT_TRUE(readBack == content);
    }
}
