/*
 * Tests the curve settings page and ApplyChartPageEntries. That function checks the page's six
 * entries in page order, stores them into g_ChartSettings only when every one passes, and returns
 * the first refused field or None. When the entries pass, every channel's sample window in the
 * project is also resized to the new span in seconds and emptied. CDlgSetChart loads the settings
 * into its controls, and its ApplySettings turns a refusal into a message box that gives the
 * field's limits. The system settings dialog applies the curve page on OK and stays open on a
 * refusal. The fixture points the module folder at a temporary one and restores the chart settings
 * around each test.
 */
#include "dialogs/DlgSetChart.h"

#include "dialogs/DlgSetChartUpDown.h"
#include "dialogs/DlgSetChartValues.h"
#include "dialogs/DlgSystemSetting.h"
#include "framework/StringTable.h"
#include "model/Project.h"
#include "platform/ModuleDir.h"

#include "DlgSystemSettingTestSupport.h"
#include "TempDir.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>

namespace {

// Chart settings as the program starts with them, a project with one device of two channels
// whose sample windows hold samples, and the database in a temporary folder.
class ChartPageTest : public ::testing::Test, public WithCNumericAndTime {
protected:
    void SetUp() override
    {
        // Both the module folder and the database path are undone in TearDown, so tests outside
        // this fixture see the usual folder again.
        SetModuleDirOverride(m_dir.Path());
        ResetDatabasePathForTests();
        Reset();
        m_device = std::make_shared<CDevice>();
        m_device->SetChannelCount(2);
        // A window of 120 samples matches the 120-second span that Reset sets. RefusalTakesNothing
        // checks that its capacity of 120 and the one sample pushed below survive a refusal.
        m_device->ResizeSampleWindows(120);
        m_device->m_channels[0].PushChannelSample(45000.0, 21.5);
        g_Project.AddDevice(m_device);
    }
    void TearDown() override
    {
        g_Project.ClearDevices();
        Reset();
        SetModuleDirOverride("");
        ResetDatabasePathForTests();
    }
    // These are the values that every check of an unchanged setting compares against: a 2-minute
    // span is 120 seconds, and both periods are in milliseconds.
    static void Reset()
    {
        g_ChartSettings.spanMinutes = 2;
        g_ChartSettings.spanSeconds = 120;
        g_ChartSettings.timeLabelFormat = "%H:%M:%S";
        g_ChartSettings.channelRecordPeriodMs = 1000;
        g_ChartSettings.alarmRecordPeriodMs = 3000;
        g_ChartSettings.captureRect = Rect{0, 0, 800, 500};
    }
    // The two periods are fixed at the valid values 5 and 7, so each case depends only on the
    // span, style and capture entries.
    static ChartPageEntries Entries(const char* span, int style, const char* width, const char* height)
    {
        return {span, style, width, height, "5", "7"};
    }

    TempDir m_dir;
    std::shared_ptr<CDevice> m_device;
    MessageBoxRecorder m_boxes;
};

TEST_F(ChartPageTest, EntriesAreCheckedInPageOrder)
{
    const struct {
        const char* span;
        int style;
        const char* width;
        const char* height;
        // The first field refused, or None when all the entries pass.
        ChartPageField refused;
    } cases[] = {
        {"1", 0, "800", "500", ChartPageField::None},
        {"1440", 3, "9600", "5400", ChartPageField::None},
        {"0", 0, "800", "500", ChartPageField::SpanTooShort},
        {"abc", 0, "800", "500", ChartPageField::SpanTooShort},
        {"-3", 0, "800", "500", ChartPageField::SpanTooShort},
        {"12abc", 0, "800", "500", ChartPageField::SpanTooShort},  // a number prefix is no number
        {" 7 ", 0, " 800", "500 ", ChartPageField::None},           // blanks around one are
        {"5", 1, "1e3", "500", ChartPageField::CaptureWidth},
        {"5", 1, "800", "600px", ChartPageField::CaptureHeight},
        {"1441", 0, "800", "500", ChartPageField::SpanTooLong},
        {"5", -1, "800", "500", ChartPageField::TimeStyle},
        {"5", 1, "799", "500", ChartPageField::CaptureWidth},
        {"5", 1, "9601", "500", ChartPageField::CaptureWidth},
        {"5", 1, "-800", "500", ChartPageField::CaptureWidth},
        {"5", 1, "800", "499", ChartPageField::CaptureHeight},
        {"5", 1, "800", "5401", ChartPageField::CaptureHeight},
    };
    // Nothing is reset between cases, so a passing case does change the settings; each case is
    // judged only by the field it returns.
    for (const auto& c : cases) {
        EXPECT_EQ(ApplyChartPageEntries(Entries(c.span, c.style, c.width, c.height)), c.refused)
            << c.span << " " << c.style << " " << c.width << " " << c.height;
    }
}

TEST_F(ChartPageTest, TakenEntriesReachTheSettings)
{
    // Span 30 gives 1800 seconds, style 3 is the day-month format, and history 40000 is taken in
    // seconds and stored as 40000000 ms; alarm 1 is stored as 1000 ms.
    ASSERT_EQ(ApplyChartPageEntries({"30", 3, "1024", "768", "40000", "1"}), ChartPageField::None);
    EXPECT_EQ(g_ChartSettings.spanMinutes, 30);
    EXPECT_EQ(g_ChartSettings.spanSeconds, 1800);
    EXPECT_EQ(GetTimeLabelFormat(), "%d %b");
    EXPECT_EQ(g_ChartSettings.captureRect, (Rect{0, 0, 1024, 768}));
    EXPECT_EQ(g_ChartSettings.channelRecordPeriodMs, 40000000);
    EXPECT_EQ(g_ChartSettings.alarmRecordPeriodMs, 1000);
    // The new span empties every channel's window.
    EXPECT_EQ(m_device->m_channels[0].m_samples.capacity, 1800u);
    EXPECT_EQ(m_device->m_channels[0].m_samples.count, 0u);
    EXPECT_EQ(m_device->m_channels[1].m_samples.capacity, 1800u);
}

TEST_F(ChartPageTest, RefusalTakesNothing)
{
    // The first set fails on height 6000, which is above 5400. The second passes every check but
    // the last one, the alarm period, which shows that even a refusal of the final field leaves
    // all the earlier fields untaken.
    for (const ChartPageEntries& entries : {ChartPageEntries{"10", 1, "800", "6000", "9", "9"},
                                            ChartPageEntries{"10", 1, "1024", "768", "9", "7x"}}) {
        EXPECT_NE(ApplyChartPageEntries(entries), ChartPageField::None);
        EXPECT_EQ(g_ChartSettings.spanMinutes, 2);
        EXPECT_EQ(GetTimeLabelFormat(), "%H:%M:%S");
        EXPECT_EQ(m_device->m_channels[0].m_samples.capacity, 120u);
        EXPECT_EQ(m_device->m_channels[0].m_samples.count, 1u);
        EXPECT_EQ(g_ChartSettings.captureRect, (Rect{0, 0, 800, 500}));
        EXPECT_EQ(g_ChartSettings.channelRecordPeriodMs, 1000);
    }
}

// A period of 0 or less would be written to setting.ini as a huge unsigned number; one above a
// day is no logging period either.
TEST_F(ChartPageTest, PeriodsOutsideOneSecondToOneDayAreRefused)
{
    const struct {
        const char* history;
        const char* alarm;
        ChartPageField refused;
    } cases[] = {
        {"1", "86400", ChartPageField::None},       {"86400", "1", ChartPageField::None},
        {"0", "7", ChartPageField::HistoryPeriod},  {"-5", "7", ChartPageField::HistoryPeriod},
        {"86401", "7", ChartPageField::HistoryPeriod}, {"abc", "7", ChartPageField::HistoryPeriod},
        {"99999999", "7", ChartPageField::HistoryPeriod}, {"1e3", "7", ChartPageField::HistoryPeriod},
        {"7x", "7", ChartPageField::HistoryPeriod},    {"", "7", ChartPageField::HistoryPeriod},
        {"5", "12abc", ChartPageField::AlarmPeriod},   {"5", "0", ChartPageField::AlarmPeriod},
        {"5", "-99999999", ChartPageField::AlarmPeriod}, {"5", "86401", ChartPageField::AlarmPeriod},
    };
    for (const auto& c : cases) {
        // Each case is reset so that a passing case cannot change the starting values that a
        // refused case is compared with.
        Reset();
        EXPECT_EQ(ApplyChartPageEntries({"2", 0, "800", "500", c.history, c.alarm}), c.refused)
            << c.history << " " << c.alarm;
        // A refused history period keeps its setting, and after any refusal the alarm period,
        // which is checked last, keeps its setting too.
        if (c.refused == ChartPageField::HistoryPeriod) {
            EXPECT_EQ(g_ChartSettings.channelRecordPeriodMs, 1000) << c.history;
        }
        if (c.refused != ChartPageField::None) {
            EXPECT_EQ(g_ChartSettings.alarmRecordPeriodMs, 3000) << c.alarm;
        }
    }
}

TEST_F(ChartPageTest, PageShowsTheSettingsAndTakesThemBack)
{
    g_ChartSettings.spanMinutes = 1;
    g_ChartSettings.timeLabelFormat = "%H:00";
    // The page shows periods in seconds, so 40000000 ms appears as 40000 and the 3000 ms alarm
    // period as 3.
    g_ChartSettings.channelRecordPeriodMs = 40000 * 1000;
    g_ChartSettings.captureRect = Rect{0, 0, 1920, 1080};
    CDlgSetChart page(nullptr);
    page.LoadSettings();
    EXPECT_EQ(page.m_edSpan->text(), "1");
    EXPECT_EQ(page.m_cbTimeStyle->count(), 4);
    // Format %H:00 selects the on-the-hour entry among the four styles.
    EXPECT_EQ(page.m_cbTimeStyle->currentText(), "14:00      (整点)");
    EXPECT_EQ(page.m_edCapWidth->text(), "1920");
    EXPECT_EQ(page.m_edCapHeight->text(), "1080");
    EXPECT_EQ(page.m_edHisPeriod->text(), "40000");
    EXPECT_EQ(page.m_edAlarmPeriod->text(), "3");
    // Applying the loaded values unchanged passes with no box, and the period comes back as the
    // same milliseconds.
    EXPECT_TRUE(page.ApplySettings());
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_EQ(g_ChartSettings.channelRecordPeriodMs, 40000 * 1000);
    EXPECT_EQ(g_ChartSettings.spanMinutes, 1);
}

TEST_F(ChartPageTest, RefusalsAreFormattedWithTheirLimits)
{
    CDlgSetChart page(nullptr);
    page.LoadSettings();
    const std::pair<QLineEdit*, const char*> edits[] = {
        {page.m_edSpan, "时间范围不能低于 1 分钟！"},
        {page.m_edCapWidth, "截图宽度范围有误！\n\n(800 - 9600)"},
        {page.m_edCapHeight, "截图高度范围有误！\n\n(500 - 5400)"},
        {page.m_edHisPeriod, "通道温度范围有误！\n\n(1 - 86400)"},
        {page.m_edAlarmPeriod, "报警频率范围有误！\n\n(1 - 86400)"},
    };
    for (const auto& [edit, text] : edits) {
        // Only one edit at a time is set to 0 and then restored, so each refusal comes from that
        // edit alone; 0 is below every limit, the 1-minute span included.
        const QString kept = edit->text();
        edit->setText("0");
        EXPECT_FALSE(page.ApplySettings());
        EXPECT_EQ(m_boxes.LastText(), QString::fromUtf8(text));
        EXPECT_EQ(m_boxes.boxes.back().icon, MessageIcon::Information);
        edit->setText(kept);
    }
}

TEST_F(ChartPageTest, FormatOfNoStyleSelectsNoneAndIsRefused)
{
    g_ChartSettings.timeLabelFormat = "%Y";
    CDlgSetChart page(nullptr);
    page.LoadSettings();
    // %Y matches no style, so the box has no selection and applying refuses it; the last check
    // expects the first style's index for the format that GetTimeLabelFormat gives.
    EXPECT_EQ(page.m_cbTimeStyle->currentIndex(), -1);
    EXPECT_FALSE(page.ApplySettings());
    EXPECT_EQ(m_boxes.LastText(), "请选择时间样式！");
    EXPECT_EQ(FindTimeFormatIndex(GetTimeLabelFormat()), 0);
}

TEST_F(ChartPageTest, UpDownStepsWithinItsRangeAndWraps)
{
    CDlgSetChart page(nullptr);
    page.LoadSettings();
    page.m_edSpan->setText("120");
    // From 120, one step up wraps to 2 and one step down returns to 120. From 1, which was typed
    // below that range, one step up gives 2.
    page.m_spinSpan->Step(1);
    EXPECT_EQ(page.m_edSpan->text(), "2");
    page.m_spinSpan->Step(-1);
    EXPECT_EQ(page.m_edSpan->text(), "120");
    page.m_edSpan->setText("1");  // typed below the range
    page.m_spinSpan->Step(1);
    EXPECT_EQ(page.m_edSpan->text(), "2");
}

TEST_F(ChartPageTest, SettingsDialogAppliesTheCurvePageOnOk)
{
    CDlgSystemSetting dlg;
    EXPECT_EQ(dlg.windowTitle(), "参数设置");
    // The dialog has two tabs, the curve tab first, and the curve page is the current one when the
    // dialog opens.
    ASSERT_EQ(dlg.m_tab->count(), 2);
    EXPECT_EQ(dlg.m_tab->tabText(0), "曲线");
    EXPECT_EQ(dlg.m_tab->tabText(1), "数据库");
    EXPECT_EQ(dlg.m_tab->currentWidget(), dlg.m_pChartPage);

    // A later field refused: nothing before it is taken, and 关闭 then keeps the settings.
    dlg.m_pChartPage->m_edSpan->setText("30");
    dlg.m_pChartPage->m_cbTimeStyle->setCurrentIndex(3);
    dlg.m_pChartPage->m_edCapWidth->setText("1600");
    dlg.m_pChartPage->m_edHisPeriod->setText("1e3");
    // History period 1e3 is refused, so the span, style and width typed before it are not taken
    // and the result stays Rejected.
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);  // still open
    EXPECT_EQ(g_ChartSettings.spanMinutes, 2);
    EXPECT_EQ(GetTimeLabelFormat(), "%H:%M:%S");
    EXPECT_EQ(g_ChartSettings.captureRect.right, 800);
    EXPECT_EQ(g_ChartSettings.channelRecordPeriodMs, 1000);
    dlg.m_pChartPage->m_edHisPeriod->setText("5");
    // With the period corrected the whole page is taken, and width 1600 becomes the capture
    // rectangle's right edge.
    dlg.OnOK();
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(g_ChartSettings.captureRect.right, 1600);
}

}  // namespace
