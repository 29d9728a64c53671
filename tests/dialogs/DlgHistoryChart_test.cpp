#include "dialogs/DlgHistoryChart.h"

#include "HistoryDialogTestSupport.h"
#include "XlsReadBack.h"
#include "bench/ProcessMemory.h"
#include "CurveContrast.h"
#include "controls/ChartCtrl.h"
#include "dialogs/LiveCurveSeries.h"
#include "framework/ColorContrast.h"
#include "framework/QtColor.h"
#include "history/HistoryDbAccess.h"
#include "model/SeriesColors.h"
#include "platform/OleDate.h"
#include "platform/PrivateProfile.h"
#include "ChartPicture.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QKeyEvent>
#include <QPushButton>
#include <QProgressBar>
#include <QRadioButton>
#include <QMouseEvent>

#include <sys/resource.h>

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
        ASSERT_TRUE(LogRows(samples));
    }

    std::unique_ptr<CDlgHistoryChart> ZoomOnASlowLog();

    // Device 1 channel 1 once a second from kT0, values 0 to 99 over and over.
    void FillSecondsOfChannel1(int rows)
    {
        std::vector<HistorySample> samples;
        for (int i = 0; i < rows; ++i) {
            samples.push_back(Sample(kT0 + i, 1, 1, i % 100));
        }
        ASSERT_TRUE(LogRows(samples));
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
    ASSERT_EQ(dialog->Curves().size(), 1u);
    EXPECT_EQ(dialog->Curves()[0]->GetName(), "D1-CH1");
    // The value axis fits the curve (15 .. 35) with a margin.
    EXPECT_NEAR(chart->GetLeftAxis()->GetMin(), 14, 0.1);
    EXPECT_NEAR(chart->GetLeftAxis()->GetMax(), 36, 0.1);
    EXPECT_DOUBLE_EQ(chart->GetBottomAxis()->GetMin(), OleDateFromUnixTime(kT0));
    EXPECT_DOUBLE_EQ(chart->GetBottomAxis()->GetMax(), OleDateFromUnixTime(kT0 + 60 * 119));
    // Two hours shown: hours and minutes.
    EXPECT_EQ(static_cast<const CChartDateTimeAxis*>(chart->GetBottomAxis())->GetTickLabelFormat(), "%H:%M");

    // The curve is drawn in green (entry 5 of the curve colours) on the light background.
    const QImage surface = FinishedPicture(*chart);
    const QRgb green = ToQColor(g_SeriesColors[5]).rgb();
    int greenPixels = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = 0; x < surface.width(); ++x) {
            greenPixels += surface.pixel(x, y) == green;
        }
    }
    EXPECT_GT(greenPixels, 100);
    // HISTORY_CHART_SHOT=file.png keeps a picture of the dialog for a look by eye.
    if (const char* shot = std::getenv("HISTORY_CHART_SHOT")) {
        dialog->grab().save(shot);
    }
}

// Pixels of the curve of D1-CH1 (entry 5 of the curve colours) in the columns [left, right) of
// the chart's picture.
int CurvePixels(const QImage& surface, int left, int right)
{
    const QRgb curve = ToQColor(g_SeriesColors[5]).rgb();
    int pixels = 0;
    for (int y = 0; y < surface.height(); ++y) {
        for (int x = left; x < right; ++x) {
            pixels += surface.pixel(x, y) == curve;
        }
    }
    return pixels;
}

// An hour logged once a minute, three hours without logging, another hour: two lines.
TEST_F(DlgHistoryChartTest, CurveBreaksWhereNothingWasLogged)
{
    std::vector<HistorySample> samples;
    for (int minute = 0; minute <= 300; ++minute) {
        if (minute <= 60 || minute >= 240) {
            samples.push_back(Sample(kT0 + 60 * minute, 1, 1, 25));
        }
    }
    ASSERT_TRUE(LogRows(samples));
    auto dialog = Open();
    dialog->ChannelCombo()->setCurrentIndex(1);
    Query(*dialog);
    const CChartCtrl* chart = dialog->Chart();
    const CChartAxis* times = chart->GetBottomAxis();
    const auto column = [times](int minute) { return times->ValueToScreen(OleDateFromUnixTime(kT0 + 60 * minute)); };
    const QImage surface = FinishedPicture(*chart);
    EXPECT_GT(CurvePixels(surface, column(5), column(55)), 0);
    EXPECT_EQ(CurvePixels(surface, column(65), column(235)), 0);
    EXPECT_GT(CurvePixels(surface, column(245), column(295)), 0);
}

TEST_F(DlgHistoryChartTest, EveryCurveColourStandsOutOnTheBackgroundAndAgainstTheFrame)
{
    auto dialog = Open();
    for (int i = 0; i < kSeriesColorCount; ++i) {
        EXPECT_GE(PaintedLineContrast(*dialog->Chart(), g_SeriesColors[i]), 3.0) << "colour " << i;
        const Rect plot = dialog->Chart()->PlottingRect();
        const QColor frame = QColor::fromRgb(FinishedPicture(*dialog->Chart()).pixel(plot.left + plot.Width() / 2, plot.top));
        EXPECT_GE(ContrastRatio(ToQColor(g_SeriesColors[i]), frame), 2.0) << "colour " << i;
    }
}

// Every logged channel of 全部 is a curve of its own, named and coloured as on the live curve,
// on a value axis that shows them; the export names the curve of every value, in time order.
TEST_F(DlgHistoryChartTest, AllDevicesDrawOneNamedCurvePerChannelOnAFittedAxis)
{
    std::vector<HistorySample> samples;
    for (int i = 0; i < 3 * 86400; i += 600) {
        samples.push_back(Sample(kT0 + i, 1, 1, 100 + i % 7));
        samples.push_back(Sample(kT0 + i, 1, 2, 101));
        samples.push_back(Sample(kT0 + i, 2, 3, 99));
    }
    ASSERT_TRUE(LogRows(samples));
    auto dialog = Open();
    dialog->DeviceCombo()->setCurrentIndex(0);
    Query(*dialog);
    EXPECT_TRUE(m_boxes.empty());
    const auto& curves = dialog->Curves();
    ASSERT_EQ(curves.size(), 3u);
    const std::pair<const char*, COLORREF> expected[] = {
        {"D1-CH1", LiveSeriesColor(1, 1)}, {"D1-CH2", LiveSeriesColor(1, 2)}, {"D2-CH3", LiveSeriesColor(2, 3)}};
    for (size_t i = 0; i < curves.size(); ++i) {
        EXPECT_EQ(curves[i]->GetName(), expected[i].first);
        EXPECT_EQ(curves[i]->GetColor(), expected[i].second);
        EXPECT_EQ(curves[i]->GetPointsCount(), dialog->SeriesList()[i]->Count());
    }
    const CChartAxis* values = dialog->Chart()->GetLeftAxis();
    EXPECT_NEAR(values->GetMin(), 99 - 0.35, 1e-9);
    EXPECT_NEAR(values->GetMax(), 106 + 0.35, 1e-9);

    m_saveAs = m_dir.File("all.xls");
    dialog->ExportButton()->click();
    FinishQueries();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出成功！"});
    const XlsReadBack book = ReadXls(m_saveAs);
    ASSERT_TRUE(book.ok) << book.output;
    const int perChannel = 3 * 86400 / 600;
    ASSERT_EQ(book.rows, 3 * perChannel);
    EXPECT_EQ(book.columns, 3);
    for (int r = 0; r < book.rows; ++r) {
        ASSERT_NE(book.Cell(r, 2), nullptr) << r;
        EXPECT_EQ(book.Cell(r, 2)->text, expected[r % 3].first) << r;
    }
    EXPECT_EQ(book.Cell(1, 1)->text, "101.00");
    EXPECT_EQ(book.Cell(2, 0)->text,
              QDateTime::fromSecsSinceEpoch(kT0).toString("yyyy-MM-dd HH:mm:ss").toStdString());
    EXPECT_EQ(book.Cell(3, 0)->text,
              QDateTime::fromSecsSinceEpoch(kT0 + 600).toString("yyyy-MM-dd HH:mm:ss").toStdString());
}

// A sheet too small for every row of several curves takes the earliest rows of all of them.
TEST_F(DlgHistoryChartTest, ExportPastTheSheetTakesTheEarliestRowsOfEveryCurve)
{
    std::vector<HistorySample> samples;
    for (int i = 0; i < 40000; ++i) {
        samples.push_back(Sample(kT0 + i, 1, 1, 20));
        samples.push_back(Sample(kT0 + i, 1, 2, 30));
    }
    ASSERT_TRUE(LogRows(samples));
    auto dialog = Open();
    Query(*dialog);
    ASSERT_EQ(dialog->SeriesList().size(), 2u);
    m_boxes.clear();
    m_saveAs = m_dir.File("both.xls");
    dialog->ExportButton()->click();
    FinishQueries();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出成功！\n\n工作表行数有限：已导出 65536 行，共 80000 行。"});
    const XlsReadBack book = ReadXls(m_saveAs);
    ASSERT_TRUE(book.ok) << book.output;
    ASSERT_EQ(book.rows, 65536);
    int misplaced = 0;
    for (int r = 0; r < book.rows; ++r) {
        const bool second = r % 2 == 1;
        const std::string time =
            QDateTime::fromSecsSinceEpoch(kT0 + r / 2).toString("yyyy-MM-dd HH:mm:ss").toStdString();
        misplaced += book.Cell(r, 0)->text != time || book.Cell(r, 1)->text != (second ? "30.00" : "20.00") ||
                     book.Cell(r, 2)->text != (second ? "D1-CH2" : "D1-CH1");
    }
    EXPECT_EQ(misplaced, 0);
}

TEST_F(DlgHistoryChartTest, RangeQueryOrdersItsEndsAndAnEmptyResultClearsTheChart)
{
    FillLog();
    auto dialog = Open();
    dialog->RangeRadio()->click();
    EXPECT_FALSE(dialog->AllDatesRadio()->isChecked());
    EXPECT_TRUE(dialog->StartPicker()->isVisible());
    // Start after end: the query orders them.
    dialog->StartPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 3600));
    dialog->EndPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 + 1800));
    Query(*dialog);
    EXPECT_EQ(dialog->SeriesList()[0]->Count(), 31u);

    dialog->StartPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 - 7200));
    dialog->EndPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0 - 3600));
    Query(*dialog);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(dialog->SeriesList()[0]->Count(), 0u);
    // No curve is left: the plot holds no green.
    const QImage surface = FinishedPicture(*dialog->Chart());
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
    FinishQueries();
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
    FinishQueries();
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
    FinishQueries();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出失败：请检查文件是否被占用！"});
    EXPECT_EQ(m_boxes[0].icon, MessageIcon::Error);
    EXPECT_TRUE(std::filesystem::exists(m_saveAs + "/keep"));

    // Cancelling the save dialog writes nothing and says nothing.
    m_boxes.clear();
    m_saveAs.clear();
    dialog->ExportButton()->click();
    FinishQueries();
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(DlgHistoryChartTest, ExportOfMorePointsThanASheetHoldsSaysHowManyItWrote)
{
    FillSecondsOfChannel1(70000);
    auto dialog = Open();
    dialog->ChannelCombo()->setCurrentIndex(1);
    Query(*dialog);
    EXPECT_EQ(dialog->SeriesList()[0]->rows, 70000u);
    EXPECT_LE(dialog->SeriesList()[0]->Count(), 2u * dialog->Chart()->width());
    m_boxes.clear();
    m_saveAs = m_dir.File("long.xls");
    dialog->ExportButton()->click();
    FinishQueries();
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{"导出成功！\n\n工作表行数有限：已导出 65536 行，共 70000 行。"});
    EXPECT_EQ(m_boxes[0].icon, MessageIcon::Information);
    const XlsReadBack book = ReadXls(m_saveAs);
    ASSERT_TRUE(book.ok) << book.output;
    EXPECT_EQ(book.rows, 65536);
    EXPECT_EQ(book.Cell(65535, 0)->text,
              QDateTime::fromSecsSinceEpoch(kT0 + 65535).toString("yyyy-MM-dd HH:mm:ss").toStdString());
    EXPECT_EQ(book.Cell(65535, 1)->text, "35.00");
}

// An export of a full sheet builds its rows and cells on its thread and frees them at once;
// malloc would keep most of them resident. Once the file is written the process is hardly
// larger than before it.
TEST_F(DlgHistoryChartTest, ExportGivesItsMemoryBack)
{
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's allocator keeps freed memory its own way";
#endif
    FillSecondsOfChannel1(70000);
    auto dialog = Open();
    dialog->ChannelCombo()->setCurrentIndex(1);
    Query(*dialog);
    m_saveAs = m_dir.File("long.xls");
    const double before = RssMb();
    dialog->ExportButton()->click();
    FinishQueries();
    ASSERT_TRUE(std::filesystem::exists(m_saveAs));
    EXPECT_LT(RssMb() - before, 8.0);  // kept, the rows and cells come to about 19 MB
}

// Drags a zoom box over the tenths `from`..`to` of the plot.
void DragZoom(CChartCtrl* chart, int from, int to)
{
    const Rect plot = chart->PlottingRect();
    const int left = plot.left + (plot.right - plot.left) * from / 10;
    const int right = plot.left + (plot.right - plot.left) * to / 10;
    for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, QPoint(left, plot.top + 5)},
                                   std::pair{QEvent::MouseMove, QPoint(right, plot.bottom - 5)},
                                   std::pair{QEvent::MouseButtonRelease, QPoint(right, plot.bottom - 5)}}) {
        QMouseEvent event(type, QPointF(at), QPointF(at), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &event);
    }
}

// Rows of another channel, a million, and no index: after this every zoom on the log reads
// for a long while, with nothing holding the database.
void MakeZoomsSlow()
{
    ASSERT_TRUE(WithHistoryDbWriter([](CSqliteDb& db) {
        db.ExecDml("DROP INDEX IF EXISTS tervana_idx_history_series;");
        db.ExecDml("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
                   "INSERT INTO history (stime, station, deviceid, channelid, pv) "
                   "SELECT " + std::to_string(kT0) + " + i, 1, 9, 9, i % 50 FROM n;");
        return true;
    }));
}

// The dialog drawing channel 1's first 7000 s, zoomed in on a log that makes its re-read long.
std::unique_ptr<CDlgHistoryChart> DlgHistoryChartTest::ZoomOnASlowLog()
{
    FillSecondsOfChannel1(7000);
    auto dialog = Open();
    dialog->ChannelCombo()->setCurrentIndex(1);
    Query(*dialog);
    MakeZoomsSlow();
    DragZoom(dialog->Chart(), 4, 6);
    return dialog;
}

// A zoom whose reading runs is cancelled by newer zooms, of which only the newest waits and
// then runs; closing the dialog cancels it and does not wait for it to end.
TEST_F(DlgHistoryChartTest, NewerZoomsCancelTheRunningOneAndOnlyTheNewestWaits)
{
    auto dialog = ZoomOnASlowLog();
    const std::shared_ptr<CHistoryJob> older = dialog->DetailJob();
    ASSERT_TRUE(older);
    DragZoom(dialog->Chart(), 1, 9);
    DragZoom(dialog->Chart(), 2, 8);
    EXPECT_EQ(dialog->DetailJob(), older) << "one reading runs at a time";
    EXPECT_TRUE(dialog->DetailWaiting());
    EXPECT_TRUE(older->IsCancelled());
    EXPECT_TRUE(older->WaitFor(std::chrono::seconds(5)));
    const double shownMin = dialog->Chart()->GetBottomAxis()->GetMin();
    while (dialog->DetailJob() == older) {
        QCoreApplication::sendPostedEvents();
    }
    const std::shared_ptr<CHistoryJob> newest = dialog->DetailJob();
    ASSERT_TRUE(newest);
    EXPECT_FALSE(dialog->DetailWaiting());
    EXPECT_FALSE(newest->IsDone()) << "the zoom is meant to be running";
    EXPECT_EQ(dialog->Chart()->GetBottomAxis()->GetMin(), shownMin);

    // 取消 cancels it too, and a new view's reading then starts at once.
    dialog->CancelButton()->click();
    EXPECT_TRUE(newest->IsCancelled());
    EXPECT_FALSE(dialog->DetailWaiting());
    EXPECT_TRUE(newest->WaitFor(std::chrono::seconds(5)));
    FinishQueries();
    DragZoom(dialog->Chart(), 3, 7);
    const std::shared_ptr<CHistoryJob> last = dialog->DetailJob();
    ASSERT_TRUE(last);
    dialog.reset();
    EXPECT_TRUE(last->IsCancelled());
    EXPECT_TRUE(last->WaitFor(std::chrono::seconds(5)));
    FinishQueries();
    EXPECT_TRUE(m_boxes.empty());
}

// 查询 drops the running re-read of a zoom and the one waiting: the new result is what stays drawn.
TEST_F(DlgHistoryChartTest, QueryDropsTheRunningReread)
{
    auto dialog = ZoomOnASlowLog();
    const std::shared_ptr<CHistoryJob> reread = dialog->DetailJob();
    ASSERT_TRUE(reread);
    DragZoom(dialog->Chart(), 2, 8);
    ASSERT_TRUE(dialog->DetailWaiting());

    dialog->QueryButton()->click();
    EXPECT_TRUE(reread->IsCancelled());
    EXPECT_FALSE(dialog->DetailWaiting());
    FinishQueries();
    while (dialog->DetailJob()) {
        QCoreApplication::sendPostedEvents();
    }
    double first = 0;
    double last = 0;
    ASSERT_TRUE(dialog->Curves()[0]->GetSerieXMinMax(first, last));
    EXPECT_EQ(first, OleDateFromUnixTime(kT0));
    EXPECT_EQ(last, OleDateFromUnixTime(kT0 + 6999));
    EXPECT_TRUE(m_boxes.empty());
}

// A query that fails keeps the chart and the records it was drawn from: a zoom afterwards
// re-reads the drawn curve's channel, under its own name.
TEST_F(DlgHistoryChartTest, FailedQueryKeepsTheChartAndZoomsRereadTheDrawnChannel)
{
    FillLog();
    auto dialog = Open();
    dialog->ChannelCombo()->setCurrentIndex(1);
    Query(*dialog);
    ASSERT_EQ(dialog->Curves().size(), 1u);
    const std::string name = dialog->Curves()[0]->GetName();
    const uint32_t points = dialog->Curves()[0]->GetPointsCount();

    const auto renameTable = [](const char* from, const char* to) {
        ASSERT_TRUE(WithHistoryDbWriter([&](CSqliteDb& db) {
            db.ExecDml(std::string("ALTER TABLE ") + from + " RENAME TO " + to + ";");
            return true;
        }));
    };
    renameTable("history", "history_away");
    dialog->DeviceCombo()->setCurrentIndex(2);
    dialog->ChannelCombo()->setCurrentIndex(3);
    Query(*dialog);
    // The failure says why.
    ASSERT_EQ(BoxTexts().size(), 1u);
    EXPECT_TRUE(BoxTexts()[0].starts_with("读取日志站号列表失败！\n\n原因：读取历史数据库失败（no such table: main.history"))
        << BoxTexts()[0];
    ASSERT_EQ(dialog->Curves().size(), 1u);
    EXPECT_EQ(dialog->Curves()[0]->GetName(), name);
    EXPECT_EQ(dialog->Curves()[0]->GetPointsCount(), points);
    EXPECT_EQ(dialog->SeriesList()[0]->deviceId, 1u);
    renameTable("history_away", "history");

    DragZoom(dialog->Chart(), 2, 8);
    FinishQueries();
    double low = 0;
    double high = 0;
    ASSERT_TRUE(dialog->Curves()[0]->GetSerieYMinMax(low, high));
    EXPECT_LT(low, 25) << "device 2 channel 3 logged 30 throughout";
    EXPECT_EQ(dialog->Curves()[0]->GetName(), name);
}

// After a range query a zoom at its start re-reads only rows inside the range.
TEST_F(DlgHistoryChartTest, RereadsStayInsideTheQueriedRange)
{
    FillSecondsOfChannel1(4 * 3600);
    auto dialog = Open();
    dialog->ChannelCombo()->setCurrentIndex(1);
    dialog->RangeRadio()->click();
    SetPickerSeconds(dialog->StartPicker(), kT0 + 3600);
    SetPickerSeconds(dialog->EndPicker(), kT0 + 2 * 3600);
    Query(*dialog);
    DragZoom(dialog->Chart(), 0, 2);
    FinishQueries();
    double first = 0;
    double last = 0;
    ASSERT_TRUE(dialog->Curves()[0]->GetSerieXMinMax(first, last));
    EXPECT_GE(first, OleDateFromUnixTime(kT0 + 3600));
    EXPECT_LE(last, OleDateFromUnixTime(kT0 + 2 * 3600));
    EXPECT_GT(last, OleDateFromUnixTime(kT0 + 3600 + 360)) << "the zoomed window and as much again after it";
}

// The export runs while the window goes on, shows that it runs and stops at 取消, writing nothing.
TEST_F(DlgHistoryChartTest, ExportRunsOffTheWindowAndStopsAtCancel)
{
    FillLog();
    auto dialog = Open();
    Query(*dialog);
    m_saveAs = m_dir.File("stopped.xls");
    {
        std::unique_lock held(HistoryDbConnectionLock());
        dialog->ExportButton()->click();
        ASSERT_TRUE(dialog->ExportJob());
        EXPECT_TRUE(dialog->BusyBar()->isVisible());
        EXPECT_FALSE(dialog->ExportButton()->isEnabled());
        dialog->CancelButton()->click();
    }
    FinishQueries();
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts()[0];
    EXPECT_FALSE(std::filesystem::exists(m_saveAs));
    EXPECT_FALSE(dialog->BusyBar()->isVisible());
    EXPECT_TRUE(dialog->ExportButton()->isEnabled());
    EXPECT_TRUE(dialog->QueryButton()->isEnabled());
}

// A zoom fetches the finer drawing of what it shows; the axes stay where the user put them.
TEST_F(DlgHistoryChartTest, ZoomFetchesFinerDetail)
{
    FillSecondsOfChannel1(70000);
    auto dialog = Open();
    dialog->ChannelCombo()->setCurrentIndex(1);
    Query(*dialog);
    CChartCtrl* chart = dialog->Chart();
    const uint32_t coarse = dialog->Curves()[0]->GetPointsCount();

    DragZoom(chart, 4, 5);
    const double shownMin = chart->GetBottomAxis()->GetMin();
    const double shownMax = chart->GetBottomAxis()->GetMax();
    FinishQueries();
    EXPECT_GT(dialog->Curves()[0]->GetPointsCount(), 2 * coarse);
    EXPECT_EQ(chart->GetBottomAxis()->GetMin(), shownMin);
    EXPECT_EQ(chart->GetBottomAxis()->GetMax(), shownMax);
}

// A long query shows that it runs and stops at 取消 without a box; the chart keeps its curve.
TEST_F(DlgHistoryChartTest, RunningQueryCanBeCancelled)
{
    FillLog();
    auto dialog = Open();
    Query(*dialog);
    EXPECT_FALSE(dialog->CancelButton()->isVisible());
    {
        std::unique_lock held(HistoryDbConnectionLock());
        dialog->QueryButton()->click();
        EXPECT_TRUE(dialog->CancelButton()->isVisible());
        EXPECT_TRUE(dialog->BusyBar()->isVisible());
        dialog->CancelButton()->click();
    }
    FinishQueries();
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts()[0];
    EXPECT_FALSE(dialog->CancelButton()->isVisible());
    EXPECT_FALSE(dialog->BusyBar()->isVisible());
    EXPECT_TRUE(dialog->QueryButton()->isEnabled());
    EXPECT_EQ(dialog->SeriesList()[0]->rows, 120u);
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

// Voluntary context switches of the calling thread so far: each time it slept (waiting for
// another thread, a lock held elsewhere or the disk).
long SleepsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

// The close never puts the window's thread to sleep: it waits neither for a job that cannot end
// (the database held, as by a long statement; the job's outcome then goes nowhere) nor for the
// disk to take the time range it saves (read back at once).
TEST_F(DlgHistoryChartTest, ACloseWhileItsDeviceListIsReadNeverWaits)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the race detector's own locks may put the thread to sleep";
#endif
    FillLog();
    long closeSleeps = 0;
    long goneSleeps = 0;
    {
        std::unique_lock held(HistoryDbConnectionLock());
        auto dialog = std::make_unique<CDlgHistoryChart>();
        dialog->show();
        dialog->StartPicker()->setDateTime(QDateTime::fromSecsSinceEpoch(kT0));
        const long before = SleepsOfThisThread();
        dialog->close();
        closeSleeps = SleepsOfThisThread() - before;
        dialog.reset();
        goneSleeps = SleepsOfThisThread() - before;
    }
    FinishQueries();
    EXPECT_EQ(closeSleeps, 0);
    EXPECT_EQ(goneSleeps, 0);
    EXPECT_EQ(Profile("TimeStart"), std::to_string(kT0));
    EXPECT_TRUE(m_boxes.empty());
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

// Shrunk as far as it goes, the dialog keeps every control whole and a chart with a plot.
TEST_F(DlgHistoryChartTest, TheSmallestDialogKeepsEveryControlWhole)
{
    auto dialog = Open();
    dialog->resize(1, 1);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialog->size(), dialog->minimumSize());
    for (const QWidget* control : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isVisible()) {
            EXPECT_TRUE(dialog->rect().contains(control->geometry())) << control->metaObject()->className();
        }
    }
    dialog->Chart()->Refresh();
    EXPECT_GE(dialog->Chart()->PlottingRect().Height(), 100);
}
