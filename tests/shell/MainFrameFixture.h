#pragma once
#include "ChartViewTestPages.h"
#include "TempDir.h"

#include "comm/SerialCommand.h"
#include "framework/MessageBox.h"
#include "shell/ChartView.h"
#include "shell/MainFrame.h"

#include <QDialog>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

struct ShownBox {
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// The main frame with a real view and real pages (without the start-up of workers). Boxes,
// modal dialogs and file dialogs are answered by the fixture and recorded.
class MainFrameTest : public ::testing::Test, public WithCNumericAndTime {
protected:
    MainFrameTest();
    ~MainFrameTest() override;

    // A command's enable state as the frame's idle update leaves it.
    bool Enabled(int id);
    // A finished command as the serial worker reports it, then the boxes it brings.
    int Report(std::shared_ptr<CSerialCommandBase> command, COMM_RESULT result);
    // Runs what the frame posted to the view.
    void DeliverPosted();

    TempDir folder;
    std::unique_ptr<CMainFrame> frame;
    CChartView* view = nullptr;
    std::vector<ShownBox> boxes;
    int answer = IDNO;
    std::vector<std::string> dialogs;
    int dialogResult = QDialog::Rejected;
    QString openPath;
    QString savePath;
};
