#include "dialogs/DlgHistoryChart.h"

#include "HistoryDialogTestSupport.h"
#include "XlsReadBack.h"
#include "controls/ChartCtrl.h"
#include "history/HistoryDbAccess.h"
#include "platform/OleDate.h"
#include "platform/PrivateProfile.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace {

class DlgHistoryChartTest : public HistoryDialogFixture<CDlgHistoryChart> {
protected:
    DlgHistoryChartTest() : HistoryDialogFixture("History") {}

    void FillLog()
    {
        std::vector<HistorySample> samples;
        for (int i = 0; i < 120; ++i) {
            samples.push_back(Sample(kT0 + 60 * i, 1, 1, 25 + 10 * std::sin(i / 10.0)));
            samples.push_back(Sample(kT0 + 60 * i, 2, 3, 30));
        }
        ASSERT_TRUE(InsertHistoryRecords(samples));
    }
};

QStringList Items(const QComboBox* combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    return items;
}

}  // namespace

TEST_F(DlgHistoryChartTest, QueryDrawsTheChosenChannelInItsColour)
{
    FillLog();
    auto dialog = Open();
    EXPECT_EQ(Items(dialog->DeviceCombo()), (QStringList{"全部", "1", "2"}));
    EXPECT_EQ(dialog->DeviceCombo()->currentIndex(), 1);
    EXPECT_EQ(Items(dialog->ChannelCombo()).size(), 9);
    EXPECT_TRUE(dialog->AllDatesRadio()->isChecked());
    EXPECT_FALSE(dialog->StartPicker()->isVisible());

    dialog->ChannelCombo()->setCurrentIndex(1);
    Query(*dialog);
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts()[0];
    const CChartCtrl* chart = dialog->Chart();
    ASSERT_EQ(dialog->SeriesList().size(), 1u);
    EXPECT_EQ(dialog->SeriesList()[0]->Count(), 120u);
    EXPECT_EQ(chart->GetLeftAxis()->GetMin(), 0);  // the value axis stays at 0 .. 50
    EXPECT_EQ(chart->GetLeftAxis()->GetMax(), 50);
    EXPECT_DOUBLE_EQ(chart->GetBottomAxis()->GetMin(), OleDateFromUnixTime(kT0));
    EXPECT_DOUBLE_EQ(chart->GetBottomAxis()->GetMax(), OleDateFromUnixTime(kT0 + 60 * 119));
    EXPECT_EQ(static_cast<const CChartDateTimeAxis*>(chart->GetBottomAxis())->GetTickLabelFormat(), "%Y-%m-%d");

    // The curve is drawn in green (entry 5 of the curve colours) on the light background.
    const QImage surface = chart->Surface();
    int green = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            const QColor c = surface.pixelColor(x, y);
            green += c.green() > 200 && c.red() < 80 && c.blue() < 80;
        }
    }
    EXPECT_GT(green, 100);
    // HISTORY_CHART_SHOT=file.png keeps a picture of the dialog for a look by eye.
    if (const char* shot = std::getenv("HISTORY_CHART_SHOT")) {
        dialog->grab().save(shot);
    }
}

TEST_F(DlgHistoryChartTest, RangeQueryPicksTheLabelFormatAndAnEmptyResultClearsTheChart)
{
    FillLog();
    auto dialog = Open();
    dialog->RangeRadio()->click();
    EXPECT_FALSE(dialog->AllDatesRadio()->isChecked());
    EXPECT_TRUE(dialog->StartPicker()->isVisible());
    // Start after end: the query orders them, the label format takes the distance.
    dialog->StartPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 3600));
    dialog->EndPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 1800));
    Query(*dialog);
    EXPECT_EQ(dialog->SeriesList()[0]->Count(), 31u);
    const auto* axis = static_cast<const CChartDateTimeAxis*>(dialog->Chart()->GetBottomAxis());
    EXPECT_EQ(axis->GetTickLabelFormat(), "%H:%M:%S");

    dialog->StartPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 - 7200));
    dialog->EndPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 - 3600));
    Query(*dialog);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(dialog->SeriesList()[0]->Count(), 0u);
    EXPECT_EQ(axis->GetTickLabelFormat(), "%H:%M");
    // No curve is left: the plot holds no green.
    const QImage surface = dialog->Chart()->Surface();
    for (int y = 0; y < surface.height(); y += 2) {
        for (int x = 0; x < surface.width(); x += 2) {
            const QColor c = surface.pixelColor(x, y);
            ASSERT_FALSE(c.green() > 200 && c.red() < 80 && c.blue() < 80) << x << "," << y;
        }
    }
}

TEST_F(DlgHistoryChartTest, EmptyLogIsReportedAtOpeningAndAtEveryQuery)
{
    auto dialog = Open();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"当前历史曲线记录为空！"});
    EXPECT_EQ(m_boxes[0].icon, MessageIcon::Error);
    EXPECT_EQ(m_boxes[0].caption, "提示");
    EXPECT_EQ(dialog->DeviceCombo()->count(), 0);

    m_boxes.clear();
    Query(*dialog);
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"当前历史曲线记录为空！", "读取日志站号列表失败！"}));
}

TEST_F(DlgHistoryChartTest, ClosedDatabaseIsReported)
{
    CloseHistoryDb();
    auto dialog = Open();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"数据库文件损坏，请在参数设置中清理后重试！"});
    m_boxes.clear();
    Query(*dialog);
    EXPECT_EQ(BoxTexts(),
              (std::vector<std::string>{"数据库文件损坏，请在参数设置中清理后重试！", "读取日志站号列表失败！"}));
}

TEST_F(DlgHistoryChartTest, ExportWritesTheQueriedPointsAndKeepsTheOldFileOnFailure)
{
    FillLog();
    auto dialog = Open();
    m_saveAs = m_dir.File("before.xls");
    dialog->ExportButton()->click();  // before any query: an empty sheet
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出成功！"});
    EXPECT_EQ(m_boxes[0].icon, MessageIcon::Information);
    XlsReadBack book = ReadXls(m_saveAs);
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.sheetName, "历史趋势");
    EXPECT_EQ(book.rows, 0);

    dialog->DeviceCombo()->setCurrentIndex(2);
    dialog->ChannelCombo()->setCurrentIndex(3);
    Query(*dialog);
    m_boxes.clear();
    m_saveAs = m_dir.File("curve.xls");
    dialog->ExportButton()->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出成功！"});
    book = ReadXls(m_saveAs);
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.rows, 120);
    EXPECT_EQ(book.Cell(0, 0)->text,
              QDateTime::fromSecsSinceEpoch(kT0).toString("yyyy-MM-dd HH:mm:ss").toStdString());
    EXPECT_EQ(book.Cell(119, 1)->text, "30.00");

    // A folder in the way of the file: the export fails and the folder is left as it was.
    m_boxes.clear();
    m_saveAs = m_dir.File("taken.xls");
    std::filesystem::create_directory(m_saveAs);
    std::ofstream(m_saveAs + "/keep") << "kept";
    dialog->ExportButton()->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出失败：请检查文件是否被占用！"});
    EXPECT_EQ(m_boxes[0].icon, MessageIcon::Error);
    EXPECT_TRUE(std::filesystem::exists(m_saveAs + "/keep"));

    // Cancelling the save dialog writes nothing and says nothing.
    m_boxes.clear();
    m_saveAs.clear();
    dialog->ExportButton()->click();
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DlgHistoryChartTest, ExportOfMorePointsThanASheetHoldsSaysHowManyItWrote)
{
    std::vector<HistorySample> samples;
    for (int i = 0; i < 70000; ++i) {
        samples.push_back(Sample(kT0 + i, 1, 1, i % 100));
    }
    ASSERT_TRUE(InsertHistoryRecords(samples));
    auto dialog = Open();
    dialog->ChannelCombo()->setCurrentIndex(1);
    Query(*dialog);
    ASSERT_EQ(dialog->SeriesList()[0]->Count(), 70000u);
    m_boxes.clear();
    m_saveAs = m_dir.File("long.xls");
    dialog->ExportButton()->click();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出成功！\n\n工作表行数有限：已导出 65536 行，共 70000 行。"});
    EXPECT_EQ(m_boxes[0].icon, MessageIcon::Information);
    const XlsReadBack book = ReadXls(m_saveAs);
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.rows, 65536);
    EXPECT_EQ(book.Cell(65535, 0)->text,
              QDateTime::fromSecsSinceEpoch(kT0 + 65535).toString("yyyy-MM-dd HH:mm:ss").toStdString());
    EXPECT_EQ(book.Cell(65535, 1)->text, "35.00");
}

TEST_F(DlgHistoryChartTest, SavesTheChartAsAPictureOfTheCaptureSize)
{
    FillLog();
    auto dialog = Open();
    Query(*dialog);
    const Rect saved = g_ChartSettings.captureRect;
    g_ChartSettings.captureRect = Rect{0, 0, 640, 400};
    m_saveAs = m_dir.File("curve.png");
    dialog->SavePngButton()->click();
    g_ChartSettings.captureRect = saved;
    EXPECT_TRUE(m_boxes.empty());
    const QImage picture(QString::fromStdString(m_saveAs));
    EXPECT_EQ(picture.size(), QSize(640, 400));

    m_saveAs = m_dir.File("no such folder/curve.png");
    dialog->SavePngButton()->click();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, "保存失败：文件可能被占用！");
}

TEST_F(DlgHistoryChartTest, CloseBoxKeepsTheRangeAndEscapeDoesNot)
{
    ASSERT_TRUE(WritePrivateProfileString("History", "TimeStart", std::to_string(kT0), GetSettingsPath()));
    ASSERT_TRUE(WritePrivateProfileString("History", "TimeEnd", "0", GetSettingsPath()));
    auto dialog = Open();
    EXPECT_EQ(dialog->StartPicker()->dateTime().toSecsSinceEpoch(), kT0);
    EXPECT_NEAR(dialog->EndPicker()->dateTime().toSecsSinceEpoch(), QDateTime::currentSecsSinceEpoch(), 60);

    dialog->EndPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 86400));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog.get(), &escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(Profile("TimeEnd"), "0");

    dialog->show();
    dialog->close();
    EXPECT_EQ(Profile("TimeStart"), std::to_string(kT0));
    EXPECT_EQ(Profile("TimeEnd"), std::to_string(kT0 + 86400));
}

TEST_F(DlgHistoryChartTest, DialogDestroyedWhileItsQueryRunsIsLeftAlone)
{
    FillLog();
    auto dialog = Open();
    {
        // The database is held, so the query cannot end before the dialog is gone.
        std::unique_lock held(HistoryDbConnectionLock());
        dialog->QueryButton()->click();
        dialog.reset();
    }
    FinishQueries();
    EXPECT_TRUE(m_boxes.empty());
}
