/*
 * Drives CComboListCtrl through real mouse, key and focus events in a shown window to test its
 * in-place editor. The tests cover which clicks open the editor and how Enter, Escape, Tab, focus
 * loss and scrolling close it. They also check when endEdit is emitted, that pasting is refused,
 * and how a column is scrolled into view before editing. Each test starts from the fixture's list,
 * in which only column 1 is editable. Every endEdit is collected in ends, so tests tell a reported
 * edit from a silent close by counting them.
 */
#include "controls/ComboListCtrl.h"
#include "controls/ComboListCtrlPlaceEdit.h"
#include "TestApplication.h"
#include "WidgetInput.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

namespace {

// One endEdit emission, with its arguments in the signal's order.
struct EndEdit {
    int controlId, row, column;
    QString text;
};

// A window with a list of 20 rows and three columns 60, 80 and 100 pixels wide, of which only the
// middle one is editable, and a line edit that can take the focus away.
class ComboListCtrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* layout = new QVBoxLayout(&window);
        list = new CComboListCtrl;
        other = new QLineEdit;
        layout->addWidget(list);
        layout->addWidget(other);
        list->SetControlId(20005);
        list->setColumnCount(3);
        list->setRowCount(20);
        const int widths[] = {60, 80, 100};
        for (int column = 0; column < 3; ++column) {
            list->setColumnWidth(column, widths[column]);
            for (int row = 0; row < 20; ++row) {
                list->SetItemText(row, column, QString("r%1c%2").arg(row).arg(column));
                // SetCellEditable takes the column before the row, the reverse of SetItemText.
                list->SetCellEditable(column, row, column == 1);
            }
        }
        // Each emission is appended, so the size of ends counts the reported edits.
        QObject::connect(list, &CComboListCtrl::endEdit, [this](int id, int row, int column, const QString& text) {
            ends.push_back({id, row, column, text});
        });
        window.resize(400, 300);
        // The window must be shown and active, with the list focused and pending events processed,
        // before the viewport positions are laid out and a click can give the editor the focus.
        window.show();
        window.activateWindow();
        list->setFocus();
        QApplication::processEvents();
    }

    void Click(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        ClickAt(list->viewport(), pos, modifiers);
    }

    // Viewport coordinates of a cell's middle, which follow the current scrolling. For row 2,
    // column 1 with no scroll, x is 60 + 80 / 2 = 100.
    QPoint CellCentre(int row, int column) const
    {
        return {list->columnViewportPosition(column) + list->columnWidth(column) / 2,
                list->rowViewportPosition(row) + list->rowHeight(row) / 2};
    }

    // Opens the editor with a plain click, as a user would. EXPECT reports a failure without
    // stopping, so callers ASSERT on the returned pointer.
    CMTPlaceEdit* OpenEditor(int row, int column)
    {
        Click(CellCentre(row, column));
        CMTPlaceEdit* editor = list->InPlaceEditor();
        EXPECT_TRUE(editor && editor->isVisible() && editor->hasFocus());
        return editor;
    }

    // The editor widget is kept between edits, so only its visibility shows that an edit is open.
    bool EditorOpen() const { return list->InPlaceEditor() && list->InPlaceEditor()->isVisible(); }

    std::vector<EndEdit> ends; // outlives the window, whose closing ends an open edit
    QWidget window;
    CComboListCtrl* list = nullptr;
    QLineEdit* other = nullptr;
};

} // namespace

TEST_F(ComboListCtrlTest, EnterWritesTheCellAndReportsTheEdit)
{
    CMTPlaceEdit* editor = OpenEditor(2, 1);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->text(), "r2c1");
    EXPECT_EQ(editor->selectedText(), "r2c1");
    // The editor covers exactly the cell: it starts at x 60, the width of column 0, and is 80
    // wide, the width of column 1.
    EXPECT_EQ(editor->geometry(), QRect(60, list->rowViewportPosition(2), 80, list->rowHeight(2)));

    // The opening text is fully selected, so the typed text replaces it.
    TypeText("42");
    SendKey(Qt::Key_Return);
    EXPECT_FALSE(EditorOpen());
    EXPECT_TRUE(list->hasFocus());
    // Enter writes the text into the cell and gives the focus back to the list.
    EXPECT_EQ(list->ItemText(2, 1), "42");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].controlId, 20005);
    EXPECT_EQ(ends[0].row, 2);
    EXPECT_EQ(ends[0].column, 1);
    EXPECT_EQ(ends[0].text, "42");

    // The editor is reused for the next edit.
    EXPECT_EQ(OpenEditor(3, 1), editor);
    EXPECT_EQ(editor->text(), "r3c1");
}

TEST_F(ComboListCtrlTest, EscapePutsTheInitialTextBackAndReportsNothing)
{
    ASSERT_TRUE(OpenEditor(4, 1));
    TypeText("999");
    SendKey(Qt::Key_Escape);
    EXPECT_FALSE(EditorOpen());
    EXPECT_TRUE(list->hasFocus());
    // Escape restores the cell's text, and no endEdit is emitted.
    EXPECT_EQ(list->ItemText(4, 1), "r4c1");
    EXPECT_TRUE(ends.empty());
}

TEST_F(ComboListCtrlTest, LosingTheFocusEndsTheEditLikeEnter)
{
    ASSERT_TRUE(OpenEditor(1, 1));
    TypeText("-5");
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_FALSE(EditorOpen());
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].text, "-5");
    EXPECT_EQ(list->ItemText(1, 1), "-5");

    // Scrolling the list by hand takes the focus, which ends the edit too.
    ASSERT_TRUE(OpenEditor(0, 1));
    TypeText("7");
    // triggerAction steps the scroll bar as a user would, and that takes the focus from the
    // editor.
    list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_FALSE(EditorOpen());
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1].text, "7");
}

TEST_F(ComboListCtrlTest, LeavingTheEditorWithItsOwnTextChangesNothing)
{
    // Each way of leaving is tried after the owner rewrote the cell under the open editor. None
    // may report an edit or overwrite "rewritten", because the editor's text is still the one it
    // opened with.
    const std::vector<std::pair<const char*, std::function<void()>>> ways = {
        {"focus elsewhere", [this] { other->setFocus(Qt::MouseFocusReason); }},
        {"Enter", [] { SendKey(Qt::Key_Return); }},
        {"Tab", [] { SendKey(Qt::Key_Tab); }},
        {"scroll", [this] { list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd); }},
    };
    for (const auto& [name, leave] : ways) {
        list->setFocus();
        ASSERT_TRUE(OpenEditor(2, 1)) << name;
        list->SetItemText(2, 1, "rewritten");  // the owner refreshes the cell under the editor
        leave();
        EXPECT_FALSE(EditorOpen()) << name;
        EXPECT_TRUE(ends.empty()) << name;
        EXPECT_EQ(list->ItemText(2, 1), "rewritten") << name;
        // Restore the cell and scroll back to the top so that each way starts from the same state.
        // The scroll way moves the list down a step.
        list->SetItemText(2, 1, "r2c1");
        list->verticalScrollBar()->setValue(0);
    }

    // Typed back to the text it opened with: no change either.
    CMTPlaceEdit* editor = OpenEditor(2, 1);
    ASSERT_TRUE(editor);
    TypeText("9");
    // The text is typed away and then set back, so what counts is the comparison with the opening
    // text, not whether keys were pressed.
    editor->setText("r2c1");
    other->setFocus(Qt::MouseFocusReason);
    EXPECT_TRUE(ends.empty());

    // A typed text is one end of edit that carries it.
    ASSERT_TRUE(OpenEditor(2, 1));
    TypeText("32");
    other->setFocus(Qt::MouseFocusReason);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].text, "32");
    EXPECT_EQ(list->ItemText(2, 1), "32");
}

TEST_F(ComboListCtrlTest, NothingCanBePasted)
{
    // The clipboard, and the selection where the platform has one, both hold text, so every paste
    // path has something it could insert.
    QApplication::clipboard()->setText("777");
    if (QApplication::clipboard()->supportsSelection())
        QApplication::clipboard()->setText("777", QClipboard::Selection);
    CMTPlaceEdit* editor = OpenEditor(5, 1);
    ASSERT_TRUE(editor);
    // With no selection, the typed "1" at the end appends, which gives "r5c11".
    editor->deselect();
    SendKey(Qt::Key_V, Qt::ControlModifier);
    SendKey(Qt::Key_Insert, Qt::ShiftModifier);
    SendMouse(QEvent::MouseButtonPress, editor, {5, 5}, Qt::MiddleButton);
    SendMouse(QEvent::MouseButtonRelease, editor, {5, 5}, Qt::MiddleButton);
    QMimeData dropped;
    dropped.setText("777");
    QDragEnterEvent drag(QPoint(5, 5), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor, &drag);
    EXPECT_FALSE(drag.isAccepted());
    EXPECT_EQ(editor->text(), "r5c1");
    EXPECT_TRUE(editor->hasFocus());

    // The editor's context menu offers paste greyed out.
    std::unique_ptr<QMenu> menu(editor->createStandardContextMenu());
    const auto actions = menu->actions();
    // The match uses startsWith because the action's text can carry more after its label.
    const auto paste = std::find_if(actions.begin(), actions.end(),
                                    [](QAction* a) { return a->text().startsWith(QLineEdit::tr("&Paste")); });
    ASSERT_NE(paste, actions.end());
    EXPECT_TRUE((*paste)->isEnabled());
    DisablePasteAction(*menu);
    EXPECT_FALSE((*paste)->isEnabled());


    // Typing still works after the refused pastes.
    TypeText("1");
    EXPECT_EQ(editor->text(), "r5c11");
}

TEST_F(ComboListCtrlTest, ClicksOutsideEditableCellsOpenNothing)
{
    // The pixel on the column boundary belongs to column 0, and the pixel one to the right of it
    // belongs to column 1.
    const int boundary = list->columnViewportPosition(1);
    EXPECT_EQ(list->HitTestCell({boundary, CellCentre(3, 0).y()}), (CComboListCtrl::Cell{3, 0}));
    EXPECT_EQ(list->HitTestCell({boundary + 1, CellCentre(3, 0).y()}), (CComboListCtrl::Cell{3, 1}));

    // This click lands in read-only column 0. It still makes row 3 current but opens nothing.
    Click({boundary, CellCentre(3, 0).y()}); // read-only column 0
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(list->currentRow(), 3);
    // Control and Shift clicks open no editor, even in editable column 1.
    Click(CellCentre(6, 1), Qt::ControlModifier);
    EXPECT_FALSE(EditorOpen());
    Click(CellCentre(6, 1), Qt::ShiftModifier);
    EXPECT_FALSE(EditorOpen());

    // Right of the last column: the click is dropped, the selection stays.
    list->setCurrentCell(0, 0);
    const QItemSelection selected = list->selectionModel()->selection();
    // x 241 lies past the 60 + 80 + 100 = 240 pixels of the columns.
    Click({241, CellCentre(2, 0).y()});
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(list->currentRow(), 0);
    EXPECT_EQ(list->selectionModel()->selection(), selected);
    EXPECT_TRUE(ends.empty());
}

TEST_F(ComboListCtrlTest, ClickBelowTheLastRowChangesNothing)
{
    list->setRowCount(2);
    list->setCurrentCell(1, 0);
    const QItemSelection selected = list->selectionModel()->selection();
    // 5 pixels below the bottom of the last of the two rows.
    Click({100, list->rowViewportPosition(1) + list->rowHeight(1) + 5});
    EXPECT_FALSE(EditorOpen());
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(list->selectionModel()->selection(), selected);
}

TEST_F(ComboListCtrlTest, ColumnsPastTheEdgeAreScrolledIntoView)
{
    for (int row = 0; row < 20; ++row)
        list->SetCellEditable(2, row, true);
    // At 200 pixels the viewport is narrower than the 240 pixels of the columns, so column 2
    // cannot be fully in view without scrolling.
    window.resize(200, 300);
    QApplication::processEvents();
    const int client = list->viewport()->width();
    ASSERT_LT(client, 240);

    // Column 2 reaches past the right edge: scrolled until its right edge lies on it.
    Click({list->columnViewportPosition(2) + 5, CellCentre(1, 2).y()});
    CMTPlaceEdit* editor = list->InPlaceEditor();
    ASSERT_TRUE(editor && editor->hasFocus());
    // A scroll of 240 − client brings column 2's right edge to the viewport's right edge, so the
    // editor starts at client − 100.
    EXPECT_EQ(list->horizontalScrollBar()->value(), 240 - client);
    EXPECT_EQ(editor->geometry(), QRect(client - 100, list->rowViewportPosition(1), 100, list->rowHeight(1)));
    SendKey(Qt::Key_Return);

    // Column 1 now starts left of the client area: scrolled back so its left edge comes to it.
    ASSERT_LT(list->columnViewportPosition(1), 0);
    Click({5, CellCentre(1, 1).y()});
    // A scroll of 60, the width of column 0, puts column 1's left edge at x 0; the same editor
    // widget moves there.
    EXPECT_EQ(list->horizontalScrollBar()->value(), 60);
    EXPECT_EQ(editor->geometry(), QRect(0, list->rowViewportPosition(1), 80, list->rowHeight(1)));
    EXPECT_TRUE(EditorOpen());
}

TEST_F(ComboListCtrlTest, DoubleClicksAndContextMenusAreReported)
{
    std::vector<std::pair<int, int>> doubleClicks;
    QObject::connect(list, &CComboListCtrl::cellDoubleClick,
                     [&](int row, int column) { doubleClicks.emplace_back(row, column); });
    // Only the double click inside a cell is reported; the one at x 245, past the last column, is
    // not.
    SendMouse(QEvent::MouseButtonDblClick, list->viewport(), CellCentre(3, 2));
    SendMouse(QEvent::MouseButtonDblClick, list->viewport(), {245, CellCentre(3, 2).y()});
    EXPECT_EQ(doubleClicks, (std::vector<std::pair<int, int>>{{3, 2}}));

    std::vector<std::pair<QPoint, bool>> menus;
    QObject::connect(list, &CComboListCtrl::contextMenuRequested,
                     [&](const QPoint& at, bool fromKeyboard) { menus.emplace_back(at, fromKeyboard); });
    const QPoint inside = CellCentre(2, 0);
    // A mouse context menu on the viewport reports the global point of the click with false. One
    // from the keyboard, sent to the list itself, reports true.
    QContextMenuEvent mouse(QContextMenuEvent::Mouse, inside, list->viewport()->mapToGlobal(inside));
    QApplication::sendEvent(list->viewport(), &mouse);
    QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(10, 10), list->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(list, &keyboard);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0], std::make_pair(list->viewport()->mapToGlobal(inside), false));
    EXPECT_TRUE(menus[1].second);
}
