/*
 * Tests the history alarm dialog against a test history database. FillLog writes four alarms of
 * types 1, 2, 3 and 7 for devices 1 and 2; the tests then run 查询 and read the result list, the
 * message boxes raised and the exported .xls read back. The device combo starts with 全部 followed
 * by the logged devices, and each query reads that list again. The time range is written to the
 * settings by close() and not by Enter.
 */
#include "dialogs/DlgHistoryAlarm.h"

#include "HistoryDialogTestSupport.h"
#include "XlsReadBack.h"
#include "history/HistoryDbAccess.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

class DlgHistoryAlarmTest : public HistoryDialogFixture<CDlgHistoryAlarm> {
protected:
    DlgHistoryAlarmTest() : HistoryDialogFixture("Alarm") {}

    void FillLog()
    {
        // Each entry pairs an alarm type with a sample of time, device, channel and PV. Types 1,
        // 2, 3 and 7 show in column 5 as 上限报警, 下限报警, 正偏差报警 and AL2状态, in that order.
        std::vector<AlarmEntry> entries = {{1, Sample(kT0, 1, 1, 85.2)},
                                           {2, Sample(kT0, 1, 2, -3.5)},
                                           {3, Sample(kT0 + 60, 2, 1, 40.0)},
                                           {7, Sample(kT0 + 120, 1, 1, 86.0)}};
        ASSERT_TRUE(LogRows({}, entries));
    }

    // Only the boxes of this query are kept.
    void Query(CDlgHistoryAlarm& dialog)
    {
        m_boxes.clear();
        HistoryDialogFixture::Query(dialog);
    }
};

// Reads one column of every top-level row as std::string, so a test can compare it with a vector
// literal in one expectation.
std::vector<std::string> Column(const QTreeWidget* list, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        texts.push_back(list->topLevelItem(row)->text(column).toStdString());
    }
    return texts;
}

}  // namespace

TEST_F(DlgHistoryAlarmTest, QueryListsEveryAlarmOfTheChosenDevice)
{
    FillLog();
    auto dialog = Open();
    EXPECT_TRUE(m_boxes.empty());
    ASSERT_EQ(dialog->DeviceCombo()->count(), 3);
    EXPECT_EQ(dialog->DeviceCombo()->currentText(), "全部");
    EXPECT_EQ(dialog->List()->columnCount(), 7);
    EXPECT_EQ(dialog->List()->headerItem()->text(6), "PV");

    Query(*dialog);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"查询完毕，当前共有 4 条报警记录！"});
    EXPECT_EQ(m_boxes[0].icon, MessageIcon::Information);
    // Column 0 numbers the rows from 1 in list order, whatever the alarm type. The PV column shows
    // two decimals.
    EXPECT_EQ(Column(dialog->List(), 0), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(dialog->List(), 5),
              (std::vector<std::string>{"上限报警", "下限报警", "正偏差报警", "AL2状态"}));
    EXPECT_EQ(Column(dialog->List(), 6), (std::vector<std::string>{"85.20", "-3.50", "40.00", "86.00"}));

    // Index 1 of each combo picks device 1 and channel 1, which leaves its two alarms, at 85.20
    // and 86.00.
    dialog->DeviceCombo()->setCurrentIndex(1);
    dialog->ChannelCombo()->setCurrentIndex(1);
    Query(*dialog);
    EXPECT_EQ(Column(dialog->List(), 6), (std::vector<std::string>{"85.20", "86.00"}));

    // A range without alarms empties the list and says so.
    dialog->RangeRadio()->click();
    EXPECT_TRUE(dialog->StartPicker()->isVisible());
    // The newest alarm is at kT0 + 120, so an hour starting an hour later holds none.
    dialog->StartPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 3600));
    dialog->EndPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 7200));
    Query(*dialog);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"查询完毕，当前共有 0 条报警记录！"});
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 0);
}

// Alarms logged while the dialog is open are found by the next 查询, whose device list
// follows the log and keeps the device chosen.
TEST_F(DlgHistoryAlarmTest, EveryQueryReadsTheDeviceListAgain)
{
    auto dialog = Open();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"当前历史报警记录为空！"});
    AddAlarm(kT0, 3, 1, 1, 85.2);
    Query(*dialog);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"查询完毕，当前共有 1 条报警记录！"});
    ASSERT_EQ(dialog->DeviceCombo()->count(), 2);
    // Only device 3 is logged, so the combo holds 全部 and 3, and the query left 全部 chosen.
    EXPECT_EQ(dialog->DeviceCombo()->currentIndex(), 0);

    dialog->DeviceCombo()->setCurrentIndex(1);
    AddAlarm(kT0 + 60, 1, 2, 1, 90.0);
    AddAlarm(kT0 + 120, 3, 1, 2, 86.0);
    Query(*dialog);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"查询完毕，当前共有 2 条报警记录！"});
    ASSERT_EQ(dialog->DeviceCombo()->count(), 3);
    // Device 1 now appears in the list too, yet the device chosen before the query stays chosen by
    // its text. Only its two alarms out of the three logged are listed.
    EXPECT_EQ(dialog->DeviceCombo()->currentText(), "3");
    EXPECT_EQ(Column(dialog->List(), 3), (std::vector<std::string>{"3", "3"}));
}

TEST_F(DlgHistoryAlarmTest, TypeBoxesFilterAndAllTypesLocksThem)
{
    FillLog();
    auto dialog = Open();
    // The type boxes start unchecked here, so checking 1 and 3 lists only the alarms of those two
    // types.
    dialog->AlarmTypeBox(1)->click();
    dialog->AlarmTypeBox(3)->click();
    Query(*dialog);
    EXPECT_EQ(Column(dialog->List(), 5), (std::vector<std::string>{"上限报警", "正偏差报警"}));

    dialog->AlarmTypeBox(0)->click();
    for (int i = 1; i <= 7; ++i) {
        EXPECT_TRUE(dialog->AlarmTypeBox(i)->isChecked()) << i;
        EXPECT_FALSE(dialog->AlarmTypeBox(i)->isEnabled()) << i;
    }
    Query(*dialog);
    EXPECT_EQ(dialog->List()->topLevelItemCount(), 4);

    dialog->AlarmTypeBox(0)->click();  // unlocks and keeps the checks
    EXPECT_TRUE(dialog->AlarmTypeBox(5)->isEnabled());
    EXPECT_TRUE(dialog->AlarmTypeBox(5)->isChecked());
    // Unchecking type 7 after the unlock removes the AL2状态 row and leaves the other three.
    dialog->AlarmTypeBox(7)->click();
    Query(*dialog);
    EXPECT_EQ(Column(dialog->List(), 5), (std::vector<std::string>{"上限报警", "下限报警", "正偏差报警"}));
}

TEST_F(DlgHistoryAlarmTest, EmptyLogAndRefusedQueriesLeaveTheList)
{
    auto dialog = Open();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"当前历史报警记录为空！"});
    EXPECT_EQ(dialog->DeviceCombo()->count(), 0);
    Query(*dialog);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"当前历史报警记录为空！"});

    FillLog();
    auto filled = Open();
    Query(*filled);
    // Index -1 leaves no device chosen. The query is refused with its own box, and the four rows
    // of the previous query stay listed.
    filled->DeviceCombo()->setCurrentIndex(-1);
    Query(*filled);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"请选择查询的站号！"});
    EXPECT_EQ(filled->List()->topLevelItemCount(), 4);
}

TEST_F(DlgHistoryAlarmTest, ExportWritesHeadingsAndRows)
{
    FillLog();
    auto dialog = Open();
    Query(*dialog);
    m_boxes.clear();
    m_saveAs = m_dir.File("alarms.xls");
    dialog->ExportButton()->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出成功！"});

    const XlsReadBack book = ReadXls(m_saveAs);
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.sheetName, "历史报警");
    // A heading row plus the four alarms. The heading cell is bold (weight 700), and column 1 is
    // 5200 wide.
    EXPECT_EQ(book.rows, 5);
    EXPECT_EQ(book.Cell(0, 1)->text, "时间");
    EXPECT_EQ(book.formats.at(book.Cell(0, 1)->format).weight, 700);
    EXPECT_EQ(book.Cell(4, 5)->text, "AL2状态");
    EXPECT_EQ(book.Cell(2, 6)->text, "-3.50");
    EXPECT_EQ(book.widths.at(1), 5200);

    m_boxes.clear();
    // The folder "missing" does not exist, so the write fails and the failure box is raised.
    m_saveAs = m_dir.File("missing/alarms.xls");
    dialog->ExportButton()->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出失败：请检查文件是否被占用！"});
}

TEST_F(DlgHistoryAlarmTest, ExportOfMoreAlarmsThanASheetHoldsSaysHowManyItWrote)
{
    std::vector<AlarmEntry> entries;
    for (int i = 0; i < 65540; ++i) {
        entries.push_back({1, Sample(kT0 + i, 1, 1, 50)});
    }
    ASSERT_TRUE(LogRows({}, entries));
    auto dialog = Open();
    Query(*dialog);
    // The list holds what a sheet takes and says how many there are.
    ASSERT_EQ(dialog->List()->topLevelItemCount(), 65535);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"查询完毕，当前共有 65540 条报警记录！\n\n列表只列出前 65535 条。"});
    m_boxes.clear();
    m_saveAs = m_dir.File("alarms.xls");
    dialog->ExportButton()->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出成功！\n\n工作表行数有限：已导出 65535 行，共 65540 行。"});
    const XlsReadBack book = ReadXls(m_saveAs);
    ASSERT_TRUE(book.ok) << book.output;
    // The sheet takes the heading plus 65535 alarms, 65536 rows in all, so the export reports
    // 65535 of 65540 written. The last row's number is 65535.
    EXPECT_EQ(book.rows, 65536);
    EXPECT_EQ(book.Cell(65535, 0)->text, "65535");
}

TEST_F(DlgHistoryAlarmTest, CloseBoxKeepsTheRangeAndEnterDoesNot)
{
    auto dialog = Open();
    dialog->StartPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0));
    dialog->EndPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 600));
    // Enter hides the dialog without writing the range. close() saves TimeStart and TimeEnd as
    // Unix seconds, and a reopened dialog reads them back.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &enter);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Profile("TimeStart"), "");

    dialog->show();
    dialog->close();
    EXPECT_EQ(Profile("TimeStart"), std::to_string(kT0));
    EXPECT_EQ(Profile("TimeEnd"), std::to_string(kT0 + 600));
    auto reopened = Open();
    EXPECT_EQ(reopened->EndPicker()->dateTime().toSecsSinceEpoch(), kT0 + 600);
}

TEST_F(DlgHistoryAlarmTest, DialogDestroyedWhileItsQueryRunsIsLeftAlone)
{
    FillLog();
    auto dialog = Open();
    {
        // Holding the database lock keeps the query from finishing, so the dialog is destroyed
        // while the query runs. After FinishQueries, the absence of any box shows that the result
        // went nowhere.
        std::unique_lock held(HistoryDbConnectionLock());
        dialog->QueryButton()->click();
        dialog.reset();
    }
    FinishQueries();
    EXPECT_TRUE(m_boxes.empty());
}
