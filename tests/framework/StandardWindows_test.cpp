// Qt's own windows as the program shows them: Qt's texts in Chinese, and boxes and dialogs
// centred over their owner and wide enough for their caption.
#include "TestApplication.h"
#include "framework/DialogPlacement.h"
#include "framework/MessageBox.h"
#include "framework/QtTranslation.h"

#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

// Runs `look` on the box ShowMessageBox opens, then presses the box's button of `answer`.
int ShowAndLook(const MessageBoxRequest& request, QMessageBox::StandardButton answer,
                const std::function<void(QMessageBox&)>& look)
{
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        look(*box);
        box->button(answer)->click();
    });
    return ShowMessageBox(request);
}

class StandardWindows : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(InstallQtChineseTranslation());
        InstallDialogPlacement();
    }

    StandardWindows()
    {
        owner.setGeometry(40, 30, 720, 540);  // inside the offscreen screen of 800 x 600
        owner.show();
    }

    // Centred to the pixel that rounding allows.
    static void ExpectCentredOver(const QWidget& window, const QWidget& over)
    {
        const QPoint offset = window.frameGeometry().center() - over.frameGeometry().center();
        EXPECT_LE(std::abs(offset.x()), 1) << window.windowTitle().toStdString();
        EXPECT_LE(std::abs(offset.y()), 1) << window.windowTitle().toStdString();
    }

    QMainWindow owner;
};

TEST_F(StandardWindows, MessageBoxButtonsAndFileDialogsSpeakChinese)
{
    QStringList texts;
    const int answer = ShowAndLook({&owner, "是否保存？", "提示", MessageIcon::Question, MessageButtons::YesNoCancel},
                                   QMessageBox::No, [&texts](QMessageBox& box) {
                                       for (QAbstractButton* button : box.buttons()) {
                                           texts << button->text();
                                       }
                                   });
    EXPECT_EQ(answer, IDNO);
    texts.sort();
    EXPECT_EQ(texts.join(','), QStringLiteral("取消,否(&N),是(&Y)"));

    QFileDialog files(&owner);
    files.setOption(QFileDialog::DontUseNativeDialog);
    files.setAcceptMode(QFileDialog::AcceptSave);
    EXPECT_EQ(files.windowTitle(), QStringLiteral("另存为"));
    EXPECT_EQ(files.findChild<QLabel*>(QStringLiteral("lookInLabel"))->text(), QStringLiteral("查找范围："));
}

TEST_F(StandardWindows, BoxesShowTheirWholeCaptionCentredOverTheirOwner)
{
    // Short texts make narrow boxes; a box without a parent belongs to the active window.
    owner.setCentralWidget(new QWidget);
    owner.activateWindow();
    const struct {
        QWidget* parent;
        const char* caption;
        const char* text;
    } cases[] = {
        {&owner, "ti", "当前正在批量写入寄存器，是否强制终止？"},
        {owner.centralWidget(), "提示", "好"},
        {nullptr, "Tervana", "帮助文档未找到！"},
    };
    for (const auto& c : cases) {
        ShowAndLook({c.parent, c.text, c.caption, MessageIcon::Warning, MessageButtons::Ok}, QMessageBox::Ok,
                    [this](QMessageBox& box) {
                        EXPECT_EQ(box.parentWidget(), &owner);
                        EXPECT_GE(box.width(), CaptionWidth(box)) << box.windowTitle().toStdString();
                        ExpectCentredOver(box, owner);
                        // Qt sizes a box for its text again on every layout request.
                        QEvent relayout(QEvent::LayoutRequest);
                        QCoreApplication::sendEvent(&box, &relayout);
                        EXPECT_GE(box.width(), CaptionWidth(box)) << box.windowTitle().toStdString();
                    });
    }
}

TEST_F(StandardWindows, DialogsShowTheirWholeCaptionCentredOverTheirOwner)
{
    QDialog dialog(&owner);
    dialog.setWindowTitle(QStringLiteral("正在执行，请稍后..."));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("--")));
    dialog.show();
    EXPECT_GE(dialog.width(), CaptionWidth(dialog));
    ExpectCentredOver(dialog, owner);
    dialog.hide();

    QDialog fixed(&owner);
    fixed.setWindowTitle(QStringLiteral("关于我们"));
    fixed.setFixedSize(60, 40);
    fixed.show();
    EXPECT_EQ(fixed.width(), CaptionWidth(fixed));
    ExpectCentredOver(fixed, owner);
}

}  // namespace

// A confirmation of what cannot be undone has No as its default and Escape button.
TEST_F(StandardWindows, YesNoDefaultNoBoxDefaultsToNo)
{
    const MessageBoxRequest request{&owner, "清空？", "提示", MessageIcon::Question, MessageButtons::YesNoDefaultNo};
    const int answer = ShowAndLook(request, QMessageBox::No, [](QMessageBox& box) {
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
        EXPECT_EQ(box.escapeButton(), box.button(QMessageBox::No));
        EXPECT_NE(box.button(QMessageBox::Yes), nullptr);
    });
    EXPECT_EQ(answer, IDNO);
}
