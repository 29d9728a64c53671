/*
 * Tests the progress dialog in its read-all-parameters mode. Opening it queues one serial command
 * for its device and registers it as the open progress dialog, and OnJobDone ends the modal loop
 * with the code it is given. Another mode, or a missing parent, ends exec at once with IDCANCEL
 * and queues nothing. Closing while the serial pool reports busy goes through the message-box
 * handler, and only a Yes answer requests a serial abort. The fixture records every message-box
 * request and answers with a value the test can set. It also clears the shared serial pool before
 * and after each test, because the pool is global and its queued commands and flags would
 * otherwise carry over.
 */
#include "LedTestDevices.h"
#include "comm/SerialCommandPool.h"
#include "dialogs/DlgProgressBar.h"
#include "framework/MessageBox.h"
#include "tests/controls/DigiTestApplication.h"

#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

class ProgressDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        GetSerialCommandPool().ClearSerialCommands();
        // Each box the dialog raises is recorded, and `answer` is read at the moment of the call,
        // so a test can change the answer between two closes.
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            questions.push_back(request);
            return answer;
        });
    }
    void TearDown() override
    {
        // The handler captures `this`, so it is cleared here, before the fixture object is
        // destroyed.
        SetMessageBoxHandler({});
        GetSerialCommandPool().SetSerialBusy(false);
        GetSerialCommandPool().ClearSerialAbort();
        GetSerialCommandPool().ClearSerialCommands();
    }

    // Runs the dialog modally; `whileOpen` runs inside its loop.
    int Run(CDlgProgressBar& dialog, std::function<void()> whileOpen)
    {
        // A zero-delay timer fires only once exec() is running its event loop, so `whileOpen` sees
        // the dialog open and can end it. Using the dialog as the timer's context drops the call
        // if the dialog is destroyed first.
        QTimer::singleShot(0, &dialog, std::move(whileOpen));
        return dialog.exec();
    }

    QWidget frame;
    std::shared_ptr<CDevice> device = MakeTestDevice(1, 2, true);
    std::vector<MessageBoxRequest> questions;
    // IDNO by default, so a close while the pool is busy is refused unless a test sets IDYES.
    int answer = IDNO;
};

TEST_F(ProgressDialog, QueuesTheBatchAndEndsWithItsCode)
{
    CDlgProgressBar dialog(CDlgProgressBar::kModeReadAllParams, &frame);
    dialog.m_pDevice = device;
    const int result = Run(dialog, [&] {
        EXPECT_EQ(GetOpenProgressDialog(), &dialog);
        auto command = GetSerialCommandPool().PeekSerialCommand();
        ASSERT_TRUE(command);
        EXPECT_EQ(command->Kind(), SerialCommandKind::ReadAllReg);
        EXPECT_EQ(command->m_pDevice, device);
        // Escape and Enter do nothing.
        for (int key : {Qt::Key_Escape, Qt::Key_Return}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QCoreApplication::sendEvent(&dialog, &press);
        }
        EXPECT_TRUE(dialog.isVisible());
        // The code passed to OnJobDone is both returned here and the value exec() ends with, which
        // the test checks as 1 after Run.
        EXPECT_EQ(dialog.OnJobDone(1), 1);
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(GetOpenProgressDialog(), nullptr);
}

TEST_F(ProgressDialog, EndsAtOnceForAnotherModeOrWithoutMainWindow)
{
    CDlgProgressBar otherMode(3, &frame);
    // A mode other than read-all-params ends at once with IDCANCEL, and the checks below show that
    // nothing was queued and no dialog was left registered.
    EXPECT_EQ(otherMode.exec(), IDCANCEL);
    CDlgProgressBar orphan(CDlgProgressBar::kModeReadAllParams, nullptr);
    EXPECT_EQ(orphan.exec(), IDCANCEL);
    EXPECT_EQ(GetSerialCommandPool().QueuedCommandCount(), 0u);
    EXPECT_EQ(GetOpenProgressDialog(), nullptr);
}

TEST_F(ProgressDialog, ClosingARunningBatchAsksFirst)
{
    CDlgProgressBar dialog(CDlgProgressBar::kModeReadAllParams, &frame);
    dialog.m_pDevice = device;
    const int result = Run(dialog, [&] {
        GetSerialCommandPool().SetSerialBusy(true);
        dialog.close();  // No: the batch goes on
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_FALSE(GetSerialCommandPool().IsSerialAbortRequested());
        answer = IDYES;
        dialog.close();
    });
    // The second close, answered Yes, ends the dialog with IDCANCEL and leaves the abort flag set.
    // TearDown clears that flag for later tests.
    EXPECT_EQ(result, IDCANCEL);
    ASSERT_EQ(questions.size(), 2u);
    EXPECT_EQ(questions[0].text, "当前正在批量写入寄存器，是否强制终止？");
    EXPECT_EQ(questions[0].buttons, MessageButtons::YesNo);
    EXPECT_TRUE(GetSerialCommandPool().IsSerialAbortRequested());
}

TEST_F(ProgressDialog, ClosingWithoutBatchDoesNotAsk)
{
    CDlgProgressBar dialog(CDlgProgressBar::kModeReadAllParams, &frame);
    // With no device set and the pool not busy, close ends the dialog and no question is raised.
    EXPECT_EQ(Run(dialog, [&] { dialog.close(); }), IDCANCEL);
    EXPECT_TRUE(questions.empty());
}

}  // namespace
