// The owner's history dialog while a second program reads the history back to back and the
// owner's newest rows wait in its file of recent rows.
#include "HistoryDialogTestSupport.h"
#include "dialogs/DlgHistoryChart.h"
#include "history/SQLTaskPool.h"
#include "history/SqliteDb.h"

#include <sqlite3.h>

#include <QComboBox>

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

namespace {

class HistoryDialogBesideAReader : public HistoryDialogFixture<CDlgHistoryChart> {
protected:
    HistoryDialogBesideAReader() : HistoryDialogFixture("History") {}
    void TearDown() override
    {
        GetSQLTaskPool().Writer().Close();
        HistoryDialogFixture::TearDown();
    }
};

// Each of three openings lists the devices of the rows not yet moved in and shows no box,
// while another connection reads the database again and again, each read held a while.
TEST_F(HistoryDialogBesideAReader, EachOpeningListsTheDevicesWithoutABox)
{
    CHistoryWriter& writer = GetSQLTaskPool().Writer();
    ASSERT_TRUE(writer.Open());
    writer.AddHistory(std::vector<HistorySample>{Sample(kT0, 1, 1, 20), Sample(kT0, 2, 3, 30)});
    ASSERT_EQ(writer.CommitGroup().written, 2u);

    std::atomic<bool> stop{false};
    std::promise<void> firstRead;
    const std::string path = GetDatabasePath();
    std::jthread reader([&] {
        for (bool first = true; !stop; first = false) {
            CSqliteDb db;
            db.Open(path, SQLITE_OPEN_READONLY);
            db.ExecDml("BEGIN;");
            db.ExecScalar("SELECT COUNT(*) FROM history;");
            if (first) {
                firstRead.set_value();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a long read's hold
            db.ExecDml("COMMIT;");
        }
    });
    firstRead.get_future().wait();
    for (int opening = 0; opening < 3; ++opening) {
        auto dialog = Open();
        ASSERT_EQ(dialog->DeviceCombo()->count(), 3) << opening;
        EXPECT_EQ(dialog->DeviceCombo()->itemText(2).toStdString(), "2");
        EXPECT_TRUE(BoxTexts().empty()) << BoxTexts().front();
    }
    stop = true;
}

}  // namespace
