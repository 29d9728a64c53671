// The whole program against the simulated bus: the channel page's parameter list writes to
// the instrument only what the user typed, counted in the requests the simulator received.
#include "RunningProgram.h"

#include "WidgetInput.h"
#include "comm/SerialCommandPool.h"
#include "controls/ComboListCtrl.h"
#include "controls/ComboListCtrlPlaceEdit.h"
#include "dialogs/DlgParam.h"
#include "dialogs/DlgParamScroll.h"
#include "framework/MessageBox.h"
#include "shell/ChartView.h"
#include "shell/ClassView.h"
#include "shell/MainFrame.h"

#include <QTabBar>
#include <QTreeWidgetItem>

namespace {

// Compares each row's column 2 with `name` and returns the first match, so a duplicated name
// always resolves to the upper row; -1 when no row matches.
int RowOf(const CComboListCtrl& rows, const QString& name)
{
    for (int row = 0; row < rows.rowCount(); ++row) {
        if (rows.ItemText(row, 2) == name)
            return row;
    }
    return -1;
}

bool EditorOpen(const CComboListCtrl& rows)
{
    // An editor that exists but is hidden counts as closed, as does no editor at all.
    return rows.InPlaceEditor() && rows.InPlaceEditor()->isVisible();
}

// Function 06 or 16: a request that writes.
bool IsWrite(const std::string& request)
{
    // Takes the two characters at offsets 3 and 4; a request shorter than 3 characters makes
    // substr throw std::out_of_range, and one of 3 or 4 characters gives a shorter text that never
    // matches.
    const std::string function = request.substr(3, 2);
    return function == "06" || function == "10";
}

}  // namespace

// The cases run in table order on one list, so later cases see what earlier ones left: the row
// typed as 45 stays 45, which the last line checks.
TEST_F(RunningProgram, ParameterListWritesEveryValueTheUserTyped)
{
    ASSERT_TRUE(Start());
    frame->resize(1920, 1200);
    // Double-clicks the first child of the project tree root's second child, which should select
    // the channel page (page 1).
    frame->GetClassView()->OnTreeDoubleClick(frame->GetClassView()->RootItem()->child(1)->child(0));
    ASSERT_TRUE(WaitFor([&] { return view->GetSelectedPage() == 1; }));
    // Every case works on this same list and tab bar, so a row index found here stays valid while
    // the list keeps its rows.
    CComboListCtrl& rows = *view->ParamScrollPage()->ParamList()->List();
    QTabBar& tabs = *view->TabBar();
    // The handler captures `answer` by reference, so each case sets what the next box returns, and
    // every box's text is recorded in `boxes`.
    int answer = IDOK;
    SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        boxes.push_back(request.text);
        return answer;
    });

    // Scanned and connected, the alarm value was never read from the instrument.
    const int alarmRow = RowOf(rows, QStringLiteral("第一报警值"));
    ASSERT_GE(alarmRow, 0);
    // Column 3 holds the value; "--" shows it has not been read yet.
    EXPECT_EQ(rows.ItemText(alarmRow, 3), "--");

    struct Case {
        const char* what;
        const char* parameter;
        const char* typed;  // null: the user clicks the 主界面 tab instead
        int answer;
        bool editable;
        int writes;
        const char* box;  // part of the box's text; null: no box
    };
    const Case cases[] = {
        {"two clicks on a value never read", "第一报警值", nullptr, IDOK, true, 0, nullptr},
        {"two clicks on an engineering value", "输入类型", nullptr, IDOK, true, 0, nullptr},
        {"a read-only value", "测量值", nullptr, IDOK, false, 0, nullptr},
        {"an engineering value answered No", "输入类型", "3", IDNO, true, 0, "“输入类型”"},
        {"a typed value", "第一报警值", "45", IDOK, true, 1, nullptr},
        {"the same value typed again", "第一报警值", "45", IDOK, true, 1, nullptr},
    };
    CSerialCommandPool& pool = GetSerialCommandPool();
    for (const Case& c : cases) {
        boxes.clear();
        answer = c.answer;
        // A case that ends by clicking the first tab leaves page 0 selected, so each case selects
        // page 1 again.
        view->SelectPage(1);
        const int row = RowOf(rows, QString::fromUtf8(c.parameter));
        ASSERT_GE(row, 0) << c.what;
        rows.scrollToItem(rows.item(row, 3));
        // A point 10 pixels inside the value cell, after scrolling it into view; the next
        // assertion checks that nothing covers the list there, so the click reaches it.
        const QPoint cell(rows.columnViewportPosition(3) + 10, rows.rowViewportPosition(row) + 10);
        ASSERT_EQ(frame->childAt(rows.viewport()->mapTo(frame, cell)), rows.viewport()) << c.what;
        // Requests are counted from here, so reads from earlier cases or timers are not charged to
        // this case.
        const int before = bus.RequestCount();

        ClickAt(rows.viewport(), cell);
        ASSERT_EQ(EditorOpen(rows), c.editable) << c.what;
        if (c.typed) {
            TypeText(QString::fromUtf8(c.typed));
            SendKey(Qt::Key_Return);
        } else {
            // Clicking the first tab takes the page away while the editor is open; it must close
            // without writing.
            ClickAt(&tabs, tabs.tabRect(0).center());
            EXPECT_EQ(view->GetSelectedPage(), 0) << c.what;
        }
        EXPECT_FALSE(EditorOpen(rows)) << c.what;

        // The first wait lets the expected writes arrive, the second lets the pool drain, and only
        // then is the count compared exactly, so an extra request still queued is also caught;
        // with 0 writes only the drain wait runs.
        if (c.writes > 0) {
            ASSERT_TRUE(WaitFor([&] { return bus.RequestCount() >= before + c.writes; })) << c.what;
        }
        ASSERT_TRUE(WaitFor([&] { return pool.QueuedCommandCount() == 0 && !pool.IsSerialBusy(); })) << c.what;
        EXPECT_EQ(bus.RequestCount(), before + c.writes) << c.what;
        if (c.writes > 0) {
            EXPECT_TRUE(IsWrite(bus.LastRequest())) << c.what << ": " << bus.LastRequest();
        }
        // Exactly one box when the case names one, none otherwise.
        EXPECT_EQ(boxes.size(), c.box ? 1u : 0u) << c.what;
        if (c.box && !boxes.empty()) {
            EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.box))) << c.what;
        }
    }
    EXPECT_EQ(rows.ItemText(alarmRow, 3), "45");
}
