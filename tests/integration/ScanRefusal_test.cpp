// A scan that cannot build the main unit's table changes nothing: neither a bus without a
// main unit nor a table of more devices than the bus can serve costs the project its devices.
#include "RunningProgram.h"

#include "dialogs/DlgLedMain.h"
#include "dialogs/DlgScroll.h"
#include "framework/MessageBox.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "shell/MainFrame.h"

TEST_F(RunningProgram, FailedOrRefusedScansKeepTheProject)
{
    ASSERT_TRUE(Start());
    const auto devices = g_Project.Devices();
    const size_t tiles = g_AllLedTiles.size();
    std::vector<QString> questions;
    SetMessageBoxHandler([&](const MessageBoxRequest& request) {
        (request.buttons == MessageButtons::Ok ? boxes : questions).push_back(request.text);
        return IDNO;  // the modified project goes unsaved
    });
    const auto scan = [&](const QString& expectedBox) {
        const size_t before = boxes.size();
        frame->ScanDevices();
        ASSERT_TRUE(WaitFor([&] { return boxes.size() > before; }));
        EXPECT_EQ(boxes.back(), expectedBox);
        EXPECT_EQ(g_Project.Devices(), devices);
        EXPECT_EQ(g_AllLedTiles.size(), tiles);
        EXPECT_TRUE(g_Project.m_bLoaded);
    };

    bus.Expect("fault silence 100000");
    scan(QStringLiteral("(COM9)通讯错误, 读取错误 (站号 1, 寄存器 0000H: 通讯超时)"));
    bus.Expect("clear");
    EXPECT_EQ(questions.size(), 1u);  // the unsaved scan is offered for saving first

    for (const char* count : {"16", "21845"}) {
        SimBus table({"--devices", count, "--frozen"}, 14);
        g_SerialPortNumber = 14;
        scan(QStringLiteral("主机设备表列出 %1 台设备，本程序最多支持 15 台，设备未改变！").arg(count));
        EXPECT_EQ(table.RequestCount(), 1) << count;
    }
    g_SerialPortNumber = bus.ComNumber();
}
