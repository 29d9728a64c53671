/*
 * Checks a channel's parameter list: the rows it builds from the channel's used word items, the
 * colours and parsing of value cells, and what an edit of a value cell does. An accepted edit
 * stores the value, keeps the one before it in lastValue and queues a register write on the global
 * serial command pool. A refused edit restores the cell and reports through the message box
 * handler, which the fixture replaces so that it records each text and answers with a chosen
 * button. Later tests drive the real list with clicks and typing, end an open edit by reading the
 * channel, and check that a failed write is undone only while the item still holds the written
 * value.
 */
#include "LedTestDevices.h"
#include "comm/SerialCommandPool.h"
#include "controls/ComboListCtrl.h"
#include "controls/ComboListCtrlPlaceEdit.h"
#include "dialogs/DlgParam.h"
#include "dialogs/ParamListRows.h"
#include "framework/MessageBox.h"
#include "TestApplication.h"
#include "WidgetInput.h"

#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

TEST(ParamListRows, ValueColumnColours)
{
    struct Case {
        const char* address;
        int column;
        const char* text;
        COLORREF color;
    };
    // COLORREF is 0x00BBGGRR, so 0x008000 is green, 0x0000C0 is dark red and 0xFF0000 is blue.
    // Addresses 17, 20 and 25 turn red only when the text equals the alarm text exactly (the
    // trailing space keeps 25 green); 16 and 30 are blue whatever the text; column 2 is black.
    const Case cases[] = {
        {"20", 3, "1", 0x008000},  {"17", 3, "报警", 0x0000C0}, {"25", 3, "报警 ", 0x008000},
        {"30", 3, "1", 0xFF0000},  {"16", 3, "报警", 0xFF0000}, {"20", 2, "报警", 0x000000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParamCellTextColor(c.address, c.column, c.text, "报警"), c.color) << c.address << " " << c.text;
}

TEST(ParamListRows, EditsAreWholeNumbersWithinTheLimits)
{
    ParamItem limited;
    limited.minValue = -1999;
    limited.maxValue = 9999;
    ParamItem unlimited;
    struct Case {
        const ParamItem* item;
        const char* text;
        std::optional<int16_t> value;
    };
    // A leading space is accepted and the limits are inclusive; 10000 is above 9999, 70000 is
    // beyond even int16, and trailing letters refuse the whole text. An item with no limits set
    // takes the full int16 range, so 32768 is refused.
    const Case cases[] = {
        {&limited, "-5", -5},       {&limited, " 9999", 9999},  {&limited, "10000", std::nullopt},
        {&limited, "70000", std::nullopt}, {&limited, "abc", std::nullopt}, {&limited, "12abc", std::nullopt},
        {&unlimited, "-32768", -32768}, {&unlimited, "32768", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseParamEdit(c.text, *c.item), c.value) << c.text;
}

class ParamList : public ::testing::Test {
protected:
    void SetUp() override
    {
        CDeviceChannel& channel = device->m_channels[0];
        // Five used word items whose addresses equal their indices, with a gap at 3 and 4 and
        // values of ten times the index.
        for (int index : {0, 1, 2, 5, 6}) {
            ParamItem& item = channel.m_wordItems[index];
            item.used = true;
            item.kind = kParamKindWord;
            item.addr = static_cast<uint16_t>(index);
            item.nameCh = "参数" + std::to_string(index);
            item.minValue = -1999;
            item.maxValue = 9999;
            item.permission = kParamUserWritable;
            item.value = static_cast<int16_t>(index * 10);
        }
        // Permission 2 makes an edit ask for confirmation, as the cases below show.
        channel.m_wordItems[2].permission = 2;  // engineering
        channel.m_wordItems[5].permission = kParamReadOnly;
        // Hold sets a value without marking it read, so the row shows "--".
        channel.m_wordItems[6].value.Hold(60);  // held, never read
        // A used bit item adds no row; the list still has five.
        channel.m_bitItems[3].used = true;
        // Only the low byte, 0x05, reaches the write command.
        device->m_nStation = 0x105;
        list.SetDevice(device);
        list.SetChannel(ChannelRef{device, 0});
        list.FillParamList();
        // Records each box's text and answers with whatever answer holds at that moment.
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes.push_back(request.text);
            return answer;
        });
        // Each test starts with an empty queue, so it sees only the commands it causes.
        GetSerialCommandPool().ClearSerialCommands();
    }
    void TearDown() override
    {
        SetMessageBoxHandler({});
        GetSerialCommandPool().ClearSerialCommands();
    }

    // A list of the channel in an active window, above another control to click.
    struct ListWindow {
        QWidget window;
        // The layout in Show reparents both to window, which then owns them.
        CDlgParam* page = new CDlgParam;
        QLineEdit* elsewhere = new QLineEdit;

        void ClickValue(int row) const
        {
            CComboListCtrl* rows = page->List();
            // Clicks 10 pixels inside the row's value column, in viewport coordinates.
            ClickAt(rows->viewport(), {rows->columnViewportPosition(3) + 10, rows->rowViewportPosition(row) + 10});
        }
    };
    void Show(ListWindow& shown)
    {
        auto* layout = new QVBoxLayout(&shown.window);
        layout->addWidget(shown.page);
        layout->addWidget(shown.elsewhere);
        shown.page->SetDevice(device);
        shown.page->SetChannel(ChannelRef{device, 0});
        shown.page->FillParamList();
        shown.window.resize(900, 400);
        shown.window.show();
        // Activating the window and processing events gives it focus, so clicks and typing reach
        // the editor.
        shown.window.activateWindow();
        QApplication::processEvents();
    }

    std::shared_ptr<CDevice> device = MakeTestDevice(1, 2, true);
    CDlgParam list;
    std::vector<QString> boxes;
    int answer = IDOK;
};

TEST_F(ParamList, ListsUsedWordParametersWithEditableValues)
{
    CComboListCtrl* rows = list.List();
    ASSERT_EQ(rows->rowCount(), 5);
    const char* addresses[] = {"0", "1", "2", "5", "6"};
    // Row 5 was never read, so it shows the mark instead of 60.
    const char* values[] = {"0", "10", "20", "50", "--"};
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(rows->ItemText(row, 0), QString::number(row + 1));
        EXPECT_EQ(rows->ItemText(row, 1), addresses[row]);
        EXPECT_EQ(rows->ItemText(row, 3), values[row]);
        EXPECT_EQ(rows->IsCellReadOnly(row, 3), row == 3);  // address 5 is read-only
        // The name column is never editable.
        EXPECT_TRUE(rows->IsCellReadOnly(row, 2));
    }

    // A refresh keeps the never-read value and the read-only row as they are.
    list.RefreshParamValues();
    EXPECT_EQ(rows->ItemText(4, 3), "--");
    EXPECT_TRUE(rows->IsCellReadOnly(3, 3));

    // Without a device the list fills with no rows.
    list.SetDevice(nullptr);
    list.FillParamList();
    EXPECT_EQ(rows->rowCount(), 0);
}

TEST_F(ParamList, AnAcceptedEditIsWrittenAtOnce)
{
    list.List()->SetItemText(1, 3, "-5");
    EXPECT_EQ(list.OnParamEdited(CDlgParam::kListId, 1, 3, "-5"), 1);

    const ParamItem& item = device->m_channels[0].m_wordItems[1];
    EXPECT_EQ(item.value, -5);
    // lastValue keeps the 10 from before the edit, the value a failed write goes back to.
    EXPECT_EQ(item.lastValue, 10);
    auto command = GetSerialCommandPool().PeekSerialCommand();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Kind(), SerialCommandKind::WriteReg);
    EXPECT_EQ(command->m_pDevice, device);
    EXPECT_EQ(command->m_nStation, 0x05);
    EXPECT_EQ(command->m_nAddress, 1);
    // -5 as a 16-bit two's complement word is 0xFFFB.
    EXPECT_EQ(command->m_wValue, 0xFFFB);
    list.RefreshParamValues();
    EXPECT_EQ(list.List()->ItemText(1, 3), "-5");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(ParamList, RefusedEditsWriteNothing)
{
    // A value outside the parameter's limits is never sent to the instrument.
    list.List()->SetItemText(0, 3, "70000");
    // Refused: the call returns 0, the cell goes back to 0 and the box names the limits.
    EXPECT_EQ(list.OnParamEdited(CDlgParam::kListId, 0, 3, "70000"), 0);
    EXPECT_EQ(list.List()->ItemText(0, 3), "0");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains("-1999 ~ 9999"));

    EXPECT_EQ(list.OnParamEdited(CDlgParam::kListId, 0, 3, ""), 1);  // empty cell: nothing

    device->m_bOnline = false;
    list.List()->SetItemText(0, 3, "5");
    // Offline refuses the edit before anything is stored or queued.
    EXPECT_EQ(list.OnParamEdited(CDlgParam::kListId, 0, 3, "5"), 0);
    EXPECT_EQ(boxes.back(), "当前设备未联机！");
    EXPECT_EQ(list.List()->ItemText(0, 3), "0");
    EXPECT_EQ(device->m_channels[0].m_wordItems[0].value, 0);
    EXPECT_EQ(GetSerialCommandPool().QueuedCommandCount(), 0u);
}

// Rows: 1 address 0 value 0; 2 address 1 value 10; 3 address 2 value 20, engineering;
// 4 address 5 value 50, read-only; 5 address 6 never read.
// The list reports only an edit the user typed in: whatever was typed is written, a value equal
// to the one shown included (the instrument may hold another since it was read).
TEST_F(ParamList, EveryTypedValueIsWritten)
{
    struct Case {
        const char* what;
        int row;
        const char* text;
        bool online;
        int answer;
        const char* box;  // part of the box's text; null: no box
        std::optional<uint16_t> write;
        const char* cell;  // the cell afterwards
    };
    // "010 " is written as 10 but the cell keeps the text as typed; typing the mark "--" into the
    // unread row is refused as invalid; the read-only row changes nothing and shows no box; an
    // engineering row asks even for the value shown.
    const Case cases[] = {
        {"the value shown", 1, "10", true, IDOK, nullptr, 10, "10"},
        {"a number equal to it", 1, "010 ", true, IDOK, nullptr, 10, "010 "},
        {"empty", 1, "", true, IDOK, nullptr, std::nullopt, "10"},
        {"not read, its mark typed", 4, "--", true, IDOK, "参数值无效", std::nullopt, "--"},
        {"not read, a value typed", 4, "60", true, IDOK, nullptr, 60, "60"},
        {"offline, the value shown", 1, "10", false, IDOK, "当前设备未联机！", std::nullopt, "10"},
        {"offline, a value typed", 1, "11", false, IDOK, "当前设备未联机！", std::nullopt, "10"},
        {"read-only", 3, "7", true, IDOK, nullptr, std::nullopt, "50"},
        {"engineering, the value shown", 2, "20", true, IDYES, "改为 20", 20, "20"},
        {"engineering, answered No", 2, "3", true, IDNO, "“参数2”", std::nullopt, "20"},
        {"engineering, answered Yes", 2, "3", true, IDYES, "改为 3", 3, "3"},
        {"a value typed", 1, "-5", true, IDOK, nullptr, 0xFFFB, "-5"},
    };
    for (const Case& c : cases) {
        // Calling SetUp again restores the items, the list and an empty queue for each case; boxes
        // and the online flag are set here because SetUp leaves them as they are.
        SetUp();
        boxes.clear();
        device->m_bOnline = c.online;
        answer = c.answer;
        // Finds the item by the address in column 1, not by row index.
        const ParamItem& item = *device->m_channels[0].WordItem(list.List()->item(c.row, 1)->text().toInt());
        const int before = item.value;
        list.List()->SetItemText(c.row, 3, c.text);  // the list puts the text in before it reports
        list.OnParamEdited(CDlgParam::kListId, c.row, 3, c.text);

        EXPECT_EQ(boxes.size(), c.box ? 1u : 0u) << c.what;
        if (c.box && !boxes.empty()) {
            EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.box))) << c.what << ": " << boxes[0].toStdString();
        }
        const auto command = GetSerialCommandPool().PeekSerialCommand();
        EXPECT_EQ(command != nullptr, c.write.has_value()) << c.what;
        if (command && c.write) {
            EXPECT_EQ(command->m_wValue, *c.write) << c.what;
        }
        // A written word lands in the item as int16, so 0xFFFB reads back as -5.
        EXPECT_EQ(item.value, c.write ? static_cast<int16_t>(*c.write) : before) << c.what;
        EXPECT_EQ(list.List()->ItemText(c.row, 3), c.cell) << c.what;
    }
}

// The two clicks of a user on the real list: a click on a value cell opens the editor, a click
// elsewhere ends the edit; nothing is written and no box shows, online or offline.
TEST_F(ParamList, ClickingAValueAndAwayWritesNothing)
{
    ListWindow shown;
    Show(shown);
    CComboListCtrl* rows = shown.page->List();
    QLineEdit* elsewhere = shown.elsewhere;
    const auto clickValue = [&shown](int row) { shown.ClickValue(row); };

    for (const bool online : {true, false}) {
        device->m_bOnline = online;
        for (int row : {1, 4}) {
            clickValue(row);
            // The click opens the in-place editor and moves focus into it.
            ASSERT_TRUE(rows->InPlaceEditor() && rows->InPlaceEditor()->hasFocus()) << row;
            ClickAt(elsewhere, {5, 5});
            // Leaving without typing closes the editor with no write, on the never-read row as
            // well.
            EXPECT_FALSE(rows->InPlaceEditor()->isVisible());
        }
    }
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(GetSerialCommandPool().QueuedCommandCount(), 0u);
    EXPECT_EQ(rows->ItemText(4, 3), "--");

    // The read-only row opens no editor.
    clickValue(3);
    // Row 4 is address 5, which is read-only.
    EXPECT_FALSE(rows->InPlaceEditor()->isVisible());

    // A typed value is written once.
    device->m_bOnline = true;
    clickValue(4);
    TypeText("61");
    ClickAt(elsewhere, {5, 5});
    // One write for the typed value and nothing more.
    EXPECT_EQ(GetSerialCommandPool().QueuedCommandCount(), 1u);
    EXPECT_EQ(device->m_channels[0].m_wordItems[6].value, 61);
}

// 读通道 ends an open edit first, as a click elsewhere does: the typed value is written before
// the read, and nothing is left open to write it again over the values read.
TEST_F(ParamList, ReadingTheChannelEndsAnOpenEdit)
{
    ListWindow shown;
    Show(shown);
    CComboListCtrl* rows = shown.page->List();
    shown.ClickValue(1);
    ASSERT_TRUE(rows->InPlaceEditor() && rows->InPlaceEditor()->IsOpen());
    TypeText("74");

    shown.page->OnReadChannelParams();
    EXPECT_FALSE(rows->InPlaceEditor()->IsOpen());
    EXPECT_FALSE(rows->InPlaceEditor()->isVisible());
    // Two commands are queued: the write of 74, then the read.
    ASSERT_EQ(GetSerialCommandPool().QueuedCommandCount(), 2u);
    EXPECT_EQ(device->m_channels[0].m_wordItems[1].value, 74);

    device->m_channels[0].m_wordItems[1].value = 12;  // what the read brought
    // The edit has already ended, so this click writes nothing and the 12 from the read stays.
    ClickAt(shown.elsewhere, {5, 5});
    EXPECT_EQ(GetSerialCommandPool().QueuedCommandCount(), 2u);
    EXPECT_EQ(device->m_channels[0].m_wordItems[1].value, 12);
}

TEST_F(ParamList, FailedWriteUndoesOnlyItsOwnEdit)
{
    list.List()->SetItemText(1, 3, "7");
    ASSERT_EQ(list.OnParamEdited(CDlgParam::kListId, 1, 3, "7"), 1);
    const auto write = GetSerialCommandPool().PeekSerialCommand();
    ASSERT_TRUE(write);
    ParamItem& item = device->m_channels[0].m_wordItems[1];

    // Success keeps the written 7.
    list.OnCommandDone(*write, COMM_OK);
    EXPECT_EQ(item.value, 7);
    item.value = 12;  // read back from the instrument after the edit
    // The item no longer holds the written 7, so the failure leaves it alone: the 12 read back
    // stays in both the item and the cell.
    list.OnCommandDone(*write, COMM_TIMEOUT);
    EXPECT_EQ(item.value, 12);
    EXPECT_EQ(list.List()->ItemText(1, 3), "12");
    item.value = 7;
    // With the item again holding the written 7, a failure puts back lastValue, 10.
    list.OnCommandDone(*write, COMM_CRC_ERROR);
    EXPECT_EQ(item.value, 10);
    EXPECT_EQ(list.List()->ItemText(1, 3), "10");
}

TEST_F(ParamList, ContextMenuReadsTheChannelBack)
{
    list.OnListContextMenu(QPoint(-1, -1));
    QMenu* menu = list.ContextMenu();
    ASSERT_TRUE(menu->isVisible());
    const QList<QAction*> actions = menu->actions();
    // Five actions; in this state export at index 2 and import at index 4 are disabled.
    ASSERT_EQ(actions.size(), 5);
    EXPECT_FALSE(actions[2]->isEnabled());  // export
    EXPECT_FALSE(actions[4]->isEnabled());  // import
    // The first action queues a read of channel 0's registers.
    actions[0]->trigger();
    menu->hide();
    auto command = GetSerialCommandPool().PeekSerialCommand();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->Kind(), SerialCommandKind::ReadSingleChannelRegs);
    EXPECT_EQ(command->m_pChannel, &device->m_channels[0]);
}

}  // namespace
