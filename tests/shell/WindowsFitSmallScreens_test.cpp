// Every window of the program at its smallest fits a 1024 x 768 screen with each control whole,
// and the overview fills a large screen with tiles.
#include "MainFrameFixture.h"

#include "controls/ChartCtrl.h"
#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgAddDevice.h"
#include "dialogs/DlgHistoryAlarm.h"
#include "dialogs/DlgHistoryChart.h"
#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgProgressBar.h"
#include "dialogs/DlgScroll.h"
#include "dialogs/DlgSerialPortSet.h"
#include "dialogs/DlgSetChannelName.h"
#include "dialogs/DlgSetTemperatureRange.h"
#include "dialogs/DlgSystemSetting.h"
#include "model/Project.h"
#include "shell/AboutDlg.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// A 1024 x 768 screen less a window manager's title bar (the main window is maximised).
constexpr QSize kSmallScreenRoom(1024, 768 - 32);

// A control, or an area that scrolls what it holds (a list, a page), whole or not at all.
bool IsControl(const QWidget* widget)
{
    return qobject_cast<const QLabel*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QProgressBar*>(widget) ||
           qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const CChartCtrl*>(widget);
}

// The controls a window shows, outside the insides of other controls.
void CollectControls(QWidget* parent, std::vector<QWidget*>& controls)
{
    for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisible()) {
            continue;
        }
        if (IsControl(child)) {
            controls.push_back(child);
        } else {
            CollectControls(child, controls);
        }
    }
}

// The room a control's text needs, where it has one.
int TextRoom(const QWidget* control)
{
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        return button->fontMetrics().horizontalAdvance(button->text()) + 8;
    }
    const bool hasText = !control->property("text").toString().isEmpty();
    if (hasText && (qobject_cast<const QLabel*>(control) || qobject_cast<const QAbstractButton*>(control))) {
        return control->minimumSizeHint().width();
    }
    return 0;
}

// Each control lies inside the window and inside every widget it is in, its text has room, and
// no two controls of one parent overlap.
void ExpectWholeControls(QWidget& window, const std::string& what)
{
    std::vector<QWidget*> controls;
    CollectControls(&window, controls);
    ASSERT_FALSE(controls.empty()) << what;
    for (QWidget* control : controls) {
        const std::string name = what + ": " + control->metaObject()->className() + " \"" +
                                 control->property("text").toString().toStdString() + "\"";
        const QRect inWindow(control->mapTo(&window, QPoint(0, 0)), control->size());
        EXPECT_TRUE(window.rect().contains(inWindow)) << name << " reaches out of the window";
        for (QWidget* up = control; up != &window; up = up->parentWidget()) {
            EXPECT_TRUE(up->parentWidget()->rect().contains(up->geometry())) << name << " is cut by its parent";
        }
        EXPECT_GE(control->width(), TextRoom(control)) << name << " cuts its text";
        for (QWidget* other : controls) {
            if (other != control && other->parentWidget() == control->parentWidget()) {
                EXPECT_FALSE(other->geometry().intersects(control->geometry()))
                    << name << " overlaps " << other->metaObject()->className();
            }
        }
    }
}

// Shows a window at its smallest and checks it.
void ExpectFitsAtItsSmallest(QWidget& window, const std::string& what)
{
    window.show();
    window.resize(1, 1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.width() <= kSmallScreenRoom.width() && window.height() <= kSmallScreenRoom.height())
        << what << " is " << window.width() << " x " << window.height() << " at its smallest";
    ExpectWholeControls(window, what);
    window.hide();
}

}  // namespace

TEST_F(MainFrameTest, EveryWindowAtItsSmallestFitsASmallScreenWithEveryControlWhole)
{
    const auto device = AddProjectDevice(1, 8, true);
    ExpectFitsAtItsSmallest(*frame, "main frame");
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<QWidget>()>>> windows = {
        {"history curves", [] { return std::make_unique<CDlgHistoryChart>(); }},
        {"history alarms", [] { return std::make_unique<CDlgHistoryAlarm>(); }},
        {"system settings", [] { return std::make_unique<CDlgSystemSetting>(); }},
        {"serial port", [] { return std::make_unique<CDlgSerialPortSet>(); }},
        {"device", [&] { return std::make_unique<CDlgAddDevice>(device, frame.get()); }},
        {"channel name", [&] { return std::make_unique<CDlgSetChannelName>(ChannelRef{device, 0}, frame.get()); }},
        {"curve range", [] { return std::make_unique<CDlgSetTemperatureRange>(); }},
        {"progress",
         [&] { return std::make_unique<CDlgProgressBar>(CDlgProgressBar::kModeReadAllParams, frame.get()); }},
        {"about", [&] { return std::make_unique<CAboutDlg>(frame.get()); }},
    };
    for (const auto& [what, make] : windows) {
        const std::unique_ptr<QWidget> window = make();
        ExpectFitsAtItsSmallest(*window, what);
    }
}

// At 1920 x 1080 the overview holds four tiles to a row beside the project pane.
TEST_F(MainFrameTest, TheOverviewFillsALargeScreenWithFourColumns)
{
    g_Project.m_bLoaded = true;
    AddProjectDevice(1, 8, true);
    view->OnRebuildOverview();
    view->SelectPage(0);
    frame->show();
    frame->resize(1920, 1080);
    QCoreApplication::processEvents();
    const auto* overview = frame->findChild<CDlgScroll*>();
    ASSERT_NE(overview, nullptr);
    ASSERT_EQ(g_ShownLedTiles.size(), 8u);
    std::set<int> columns;
    for (const CDlgLedMain* tile : g_ShownLedTiles) {
        columns.insert(tile->x());
        const QRect shown(tile->mapTo(overview->viewport(), QPoint(0, 0)), tile->size());
        EXPECT_LE(shown.right(), overview->viewport()->width()) << "a tile is cut";
    }
    EXPECT_EQ(columns.size(), 4u);
}
