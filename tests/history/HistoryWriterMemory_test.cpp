// What the writer's memory comes to on its own thread, as the logging worker runs it.
#include "LoggingStoreFixture.h"
#include "bench/ProcessMemory.h"
#include "history/HistoryWriter.h"
#include "platform/MallocMemory.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

constexpr int64_t kT0 = 1700000000;
constexpr int kSecondsPerGroup = 10;

// Ten seconds of 15 devices x 8 channels, the most the program logs.
std::vector<HistorySample> FullBusSeconds(int64_t from)
{
    std::vector<HistorySample> rows;
    for (int64_t s = from; s < from + kSecondsPerGroup; ++s) {
        for (uint32_t device = 1; device <= 15; ++device) {
            for (uint32_t channel = 1; channel <= 8; ++channel) {
                rows.push_back(MakeSample(s, device, channel, 20.0 + channel));
            }
        }
    }
    return rows;
}

class HistoryWriterMemoryTest : public LoggingStoreFixture {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "a sanitizer's allocator keeps freed memory its own way";
#endif
        LoggingStoreFixture::SetUp();
        FixMallocThresholds();  // as the program does at its start
    }
};

}  // namespace

// A fold period of the whole bus held in memory until the fold, which frees it and its pages:
// the logging thread's memory goes back to where it stood before them.
TEST_F(HistoryWriterMemoryTest, AFoldGivesBackTheRowsItHeldAndItsPages)
{
    double before = 0;
    double held = 0;
    double folded = 0;
    std::thread logging([&] {
        CHistoryWriter writer;
        ASSERT_TRUE(writer.Open());
        CommitSeconds(writer, kT0, 1);
        ASSERT_TRUE(writer.Fold());
        before = RssMb();
        const auto period = static_cast<int>(CHistoryWriter::kFoldInterval.count());
        for (int s = 1; s + kSecondsPerGroup <= period; s += kSecondsPerGroup) {
            ASSERT_EQ(writer.CommitRows(FullBusSeconds(kT0 + s), {}).written, 120u * kSecondsPerGroup);
        }
        held = RssMb();
        std::string why;
        EXPECT_TRUE(writer.Fold(&why)) << why;
        folded = RssMb();
        writer.Close();
    });
    logging.join();
    EXPECT_LT(held - before, 4.0) << "held";  // about 6 MB with each row kept as a sample
    EXPECT_LT(folded - before, 1.0) << "held " << held - before << " MB";  // about 3 MB kept
}
