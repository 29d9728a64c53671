#include "controls/ChartPictureMemory.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include <utility>

namespace {

// A picture of any size that fits reuses the pixels of the one before, once that is let go.
TEST(ChartPictureMemory, PicturesThatFitReuseThePixels)
{
    ChartPictureMemory memory;
    QImage large = memory.Picture({1920, 1080});
    const uchar* pixels = large.constBits();
    large = QImage();
    QImage small = memory.Picture({1178, 525});
    EXPECT_EQ(small.constBits(), pixels);
    EXPECT_EQ(small.size(), QSize(1178, 525));
    EXPECT_EQ(small.bytesPerLine(), 1178 * 4);
    small = QImage();
    EXPECT_EQ(memory.Picture({1920, 1080}).constBits(), pixels);
    EXPECT_NE(memory.Picture({1920, 1081}).constBits(), pixels);
}

// A picture kept elsewhere keeps its pixels: the next one gets others, and the kept one
// outlives the memory.
TEST(ChartPictureMemory, AKeptPictureKeepsItsPixels)
{
    QImage kept;
    {
        ChartPictureMemory memory;
        QImage shown = memory.Picture({100, 50});
        shown.fill(Qt::red);
        kept = shown;
        shown = QImage();
        QImage next = memory.Picture({100, 50});
        EXPECT_NE(next.constBits(), kept.constBits());
        next.fill(Qt::blue);
    }
    EXPECT_EQ(kept.pixelColor(99, 49), QColor(Qt::red));
}

// Prepared pixels are resident, every page of them, before anything draws on them.
TEST(ChartPictureMemory, PreparedPixelsAreResident)
{
    ChartPictureMemory memory;
    memory.Prepare({1920, 1080});
    ASSERT_TRUE(memory.Holds({1920, 1080}));
    QImage picture = memory.Picture({1920, 1080});
    const long page = sysconf(_SC_PAGESIZE);
    const auto start = reinterpret_cast<uintptr_t>(picture.constBits()) / page * page;
    const auto end = reinterpret_cast<uintptr_t>(picture.constBits()) + picture.sizeInBytes();
    std::vector<unsigned char> resident((end - start + page - 1) / page);
    ASSERT_EQ(mincore(reinterpret_cast<void*>(start), end - start, resident.data()), 0);
    EXPECT_EQ(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return (r & 1) == 0; }), 0);
}

}  // namespace
