// The whole program against the simulated bus: the live curve of a channel at 100 degrees,
// on screen and in the screenshot.
#include "RunningProgram.h"

#include "controls/ChartCtrl.h"
#include "dialogs/DlgChart.h"
#include "dialogs/DlgParamScroll.h"
#include "framework/QtColor.h"
#include "model/Project.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/FrameFileDialog.h"
#include "shell/MainFrame.h"

#include <QImage>
#include <QTreeWidgetItem>

// A channel at 100 degrees: its live curve and the screenshot of it show the curve.
TEST_F(RunningProgram, LiveCurveAtAHundredDegreesIsOnScreenAndInTheScreenshot)
{
    ASSERT_TRUE(Start());
    bus.Expect("set 1 0 1000");  // channel 1's PV: 100.0
    const std::shared_ptr<CDevice> device = g_Project.GetDevice(0);
    frame->GetClassView()->OnTreeDoubleClick(frame->GetClassView()->RootItem()->child(1)->child(0));
    ASSERT_TRUE(WaitFor([&] { return view->GetSelectedPage() == 1; }));
    StartMonitoring();
    ASSERT_TRUE(view->IsWatching());

    CDlgChart* curve = view->ParamScrollPage()->LiveCurve();
    CChartLineSerie* series = nullptr;
    ASSERT_TRUE(WaitFor([&] {
        series = curve->CurrentSeries();
        return series != nullptr && series->GetPointsCount() >= 2;
    }));
    const CChartAxis* axis = curve->Chart()->GetLeftAxis();
    EXPECT_LE(axis->GetMin(), 100.0);
    EXPECT_GE(axis->GetMax(), 100.0);
    EXPECT_LT(axis->GetMin(), axis->GetMax());

    const QString path = QString::fromStdString(folder.File("curve.png"));
    SetFileDialogHandler([&path](bool, const QString&) { return path; });
    frame->OnSaveScreenshot();
    frame->OnStopMonitor();
    const QImage picture(path);
    ASSERT_FALSE(picture.isNull());
    EXPECT_FALSE(picture.hasAlphaChannel());
    const QRgb ink = ToQColor(device->m_channels[0].m_crCurve).rgb();
    int inkPixels = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            inkPixels += picture.pixel(x, y) == ink;
        }
    }
    EXPECT_GT(inkPixels, 4);
    EXPECT_TRUE(boxes.empty());
}
