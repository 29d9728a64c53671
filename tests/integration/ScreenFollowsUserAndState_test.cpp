// The whole program against the simulated bus, walked as a user walks it: what the screen
// shows after a device edit from the channel page, the user's curve range while monitoring,
// and the texts after a rename, a failed cycle and closing the project.
#include "RunningProgram.h"

#include "comm/SerialCommandPool.h"

#include "controls/ChartCtrl.h"
#include "controls/DigiStatic.h"
#include "dialogs/DlgAddDevice.h"
#include "dialogs/DlgChart.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgParamScroll.h"
#include "dialogs/DlgScroll.h"
#include "dialogs/DlgSetTemperatureRange.h"
#include "framework/StringTable.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/FrameModalRunner.h"
#include "shell/MainFrame.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidgetItem>

#include <algorithm>

namespace {

// Answers the next dialog: fills its fields and presses its OK button.
void AnswerDialog(const std::function<void(QDialog&)>& fill)
{
    SetModalDialogHandler([fill](QDialog& dialog) {
        fill(dialog);
        return dialog.result();
    });
}

std::pair<double, double> ValueAxis(const CDlgChart& curve)
{
    const CChartAxis* axis = curve.Chart()->GetLeftAxis();
    return {axis->GetMin(), axis->GetMax()};
}

std::string CurveTitle(const CDlgChart& curve)
{
    const std::vector<std::string> lines = curve.Chart()->GetTitle()->Lines();
    return lines.size() == 1 ? lines.front() : std::string();
}

}  // namespace

TEST_F(RunningProgram, ScreenFollowsWhatTheUserDidAndTheStateItNames)
{
    ASSERT_TRUE(Start());
    frame->resize(1600, 900);
    CDlgParamScroll* page = view->ParamScrollPage();
    CDlgChart* curve = page->LiveCurve();
    const std::shared_ptr<CDevice> device = g_Project.GetDevice(0);

    // Device properties from the channel page: a name with "&", then the overview tab.
    frame->GetClassView()->OnTreeDoubleClick(frame->GetClassView()->RootItem()->child(1)->child(0));
    ASSERT_TRUE(WaitFor([&] { return view->GetSelectedPage() == 1; }));
    AnswerDialog([](QDialog& dialog) {
        auto& properties = dynamic_cast<CDlgAddDevice&>(dialog);
        properties.m_edName->setText(QStringLiteral("炉&A"));
        properties.m_btnOK->click();
    });
    frame->OnDeviceProperties();
    ASSERT_TRUE(WaitFor([] { return g_AllLedTiles.size() == 3u * 8u; }));
    EXPECT_TRUE(WaitFor([&] { return CurveTitle(*curve) == "<炉&A -- 1> 实时温度曲线图"; })) << CurveTitle(*curve);
    view->SelectPage(0);
    ASSERT_FALSE(g_ShownLedTiles.empty());
    for (const CDlgLedMain* tile : g_ShownLedTiles) {
        ASSERT_TRUE(tile->HasDigits());
        EXPECT_TRUE(tile->PvDisplay()->isVisible());
    }
    EXPECT_TRUE(WaitFor([] {
        return std::all_of(g_ShownLedTiles.begin(), g_ShownLedTiles.end(),
                           [](const CDlgLedMain* tile) { return ShowsLive(*tile); });
    }));

    // Monitoring on the channel page: the curve's right edge, where the newest sample is
    // drawn, is on screen; the user's range is taken at once and outlives rising samples.
    view->SelectPage(1);
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());
    ASSERT_TRUE(WaitFor([&] { return curve->CurrentSeries() && curve->CurrentSeries()->GetPointsCount() >= 1; }));
    const QPoint rightEdge = curve->mapTo(page->viewport(), QPoint(curve->width() - 1, 0));
    EXPECT_LT(rightEdge.x(), page->viewport()->width());

    AnswerDialog([](QDialog& dialog) {
        auto& range = dynamic_cast<CDlgSetTemperatureRange&>(dialog);
        range.m_edMinimum->setText(QStringLiteral("-10"));
        range.m_edMaximum->setText(QStringLiteral("60"));
        range.accept();
    });
    frame->OnSetCurveRange();
    EXPECT_EQ(ValueAxis(*curve), std::make_pair(-10.0, 60.0));
    bus.Expect("set 1 0 3000");  // channel 1's PV: 300.0, far above the user's range
    const size_t points = curve->CurrentSeries()->GetPointsCount();
    ASSERT_TRUE(WaitFor([&] { return curve->CurrentSeries()->GetPointsCount() >= points + 3; }));
    EXPECT_GE(device->m_dRangeHigh, 300.0);
    EXPECT_EQ(ValueAxis(*curve), std::make_pair(-10.0, 60.0));

    // Monitoring ended by a failed cycle: the title names no cycle any more, until one succeeds again.
    // (No failure is retried here: the first ends monitoring.)
    GetSerialCommandPool().SetCycleFailureLimit(std::chrono::milliseconds(0));
    bus.Expect("fault garbage 100000");
    ASSERT_TRUE(WaitFor([&] { return !view->IsWatching(); }));
    EXPECT_EQ(frame->windowTitle(), LoadQString(10022));
    bus.Expect("clear");
    StartMonitoring();
    EXPECT_TRUE(WaitFor([&] { return frame->windowTitle().contains(QStringLiteral("当前通讯周期")); }));
    frame->OnStopMonitor();

    // Closing the project clears every text that named its device.
    frame->OnCloseProject();
    EXPECT_EQ(frame->StatusPaneText(1), QStringLiteral(" "));
    EXPECT_EQ(CurveTitle(*curve), "曲线图 1");
    SetModalDialogHandler({});
}
