#include "dialogs/FreedMemory.h"

#include "bench/ProcessMemory.h"
#include "dialogs/XlsExport.h"
#include "history/HistoryJobs.h"

#include "TempDir.h"
#include "TestApplication.h"

#include <QApplication>
#include <QDialog>
#include <QPixmapCache>
#include <QPushButton>
#include <QStyleFactory>
#include <QVBoxLayout>

#include <malloc.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <functional>
#include <list>
#include <string>
#include <thread>
#include <vector>

namespace {

// A full sheet's rows of a history-curve export of three series.
std::vector<XlsTableRow> SheetRows()
{
    std::vector<XlsTableRow> rows(kXlsTableMaxRows);
    for (size_t r = 0; r < rows.size(); ++r) {
        char time[32];
        std::snprintf(time, sizeof time, "2024-03-%02zu %02zu:%02zu:%02zu", 1 + r / 86400, r / 3600 % 24, r / 60 % 60,
                      r % 60);
        rows[r] = {time, std::to_string(20 + r % 1000 / 10.0).substr(0, 5), "设备1 通道" + std::to_string(1 + r % 3)};
    }
    return rows;
}

}  // namespace

// The program has freed big blocks before (its pictures, a query's points), as a long-running
// one has: glibc would have raised its thresholds by then.
class FreedMemoryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "a sanitizer's allocator keeps freed memory its own way";
#endif
        FixMallocThresholds();  // as the program does at its start
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<char> picture(24 << 20, 1);
        }
        GiveFreedMemoryBack();
    }

    // The resident size `work` on a job's thread left behind, once it gave its memory back.
    static double GrowthAfterJob(const std::function<void()>& work)
    {
        const double before = RssMb();
        std::thread job([&work] {
            work();
            GiveFreedMemoryBack();
        });
        job.join();
        return RssMb() - before;
    }
};

// A job's export builds its rows and cells on its own thread and frees them at once.
TEST_F(FreedMemoryTest, AnExportOnAJobsThreadGivesItsMemoryBack)
{
    TempDir dir;
    bool written = false;
    EXPECT_LT(GrowthAfterJob([&] {
                  const std::vector<XlsTableRow> rows = SheetRows();
                  written = ExportTableToXls(rows, dir.File("curve.xls"), "历史趋势") == 1;
              }),
              4.0);  // kept, the rows and cells come to about 20 MB
    EXPECT_TRUE(written);
}

// Texts each in a small block, in a deque's small chunks, as rows held in memory are.
TEST_F(FreedMemoryTest, SmallBlocksFreedOnAJobsThreadGoBack)
{
    EXPECT_LT(GrowthAfterJob([] {
                  std::deque<std::string> texts;
                  for (int i = 0; i < 300000; ++i) {
                      texts.push_back("2024-03-01 00:00:00 设备" + std::to_string(i));
                  }
              }),
              4.0);  // kept, about 20 MB
}

// A history job whose last frees are small blocks only (texts in a list's nodes): its thread's
// arena is trimmed as the job ends, with no give-back of its own.
TEST_F(FreedMemoryTest, AHistoryJobOfSmallBlocksLeavesNothingResident)
{
    const double before = RssMb();
    StartHistoryJob([](const CHistoryJob&) {
        std::list<std::string> texts;
        for (int i = 0; i < 300000; ++i) {
            texts.push_back("2024-03-01 00:00:00 设备" + std::to_string(i));
        }
    });
    WaitForHistoryJobs();
    EXPECT_LT(RssMb() - before, 4.0);  // kept, about 30 MB
}

// A job that freed less than the arena's trim threshold: its thread, gone idle, keeps none of
// it resident (the arena's free top is given back however small).
TEST_F(FreedMemoryTest, AJobThreadGoneIdleKeepsNoFreeTopInItsArena)
{
    StartHistoryJob([](const CHistoryJob&) {});  // the job thread and its arena in place
    WaitForHistoryJobs();
    const double before = RssMb();
    StartHistoryJob([](const CHistoryJob&) {
        std::list<std::string> texts;
        for (int i = 0; i < 20000; ++i) {
            texts.push_back("2024-03-01 00:00:00 设备" + std::to_string(i));
        }
    });
    WaitForHistoryJobs();
    EXPECT_LT(RssMb() - before, 0.5);  // kept, about 2 MB
}

// Dialogs opened, drawn and closed again and again, as a day of use does: the style's pixmaps
// of their buttons, each dialog's own, take no more than the bound however many came and went.
TEST(StylePixmapCache, DialogsOpenedAgainAndAgainLeaveNoMoreThanTheBound)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's allocator counts blocks its own way";
#endif
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    BoundStylePixmapCache();
    // A look's palette, as the frame sets it: each new widget resolves a palette of its own.
    QApplication::setPalette(QPalette(QColor(0xC4, 0xD3, 0xE8)));
    const auto use = [] {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        for (int b = 0; b < 8; ++b) {
            auto* button = new QPushButton(QStringLiteral("确定"), &dialog);
            button->setFixedSize(200 + 10 * b, 60);
            layout->addWidget(button);
        }
        dialog.grab();
    };
    use();
    const size_t before = mallinfo2().uordblks;
    for (int n = 0; n < 60; ++n) {
        use();
    }
    const double grownKb = (static_cast<double>(mallinfo2().uordblks) - static_cast<double>(before)) / 1024;
    EXPECT_LT(grownKb, kStylePixmapCacheKb + 1024);
}
