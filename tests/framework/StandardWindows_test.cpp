// Qt's own windows as the program shows them: Qt's texts in Chinese, and boxes and dialogs
// centred over their owner and wide enough for their caption.
#include "TestApplication.h"
#include "TempDir.h"
#include "framework/DialogPlacement.h"
#include "framework/FileDialog.h"
#include "framework/MessageBox.h"
#include "framework/ProfileSettings.h"
#include "framework/QtTranslation.h"

#include <QCalendarWidget>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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
    const int answer = ShowAndLook({&owner, "是否保存？", MessageIcon::Question, MessageButtons::YesNoCancel},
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

// Qt's calendar of the date pickers, its dates and numbers follow the interface's language.
TEST_F(StandardWindows, CalendarsAndDatesAreChinese)
{
    QCalendarWidget calendar;
    EXPECT_EQ(calendar.locale().name(), QStringLiteral("zh_CN"));
    EXPECT_EQ(calendar.locale().standaloneMonthName(12), QStringLiteral("十二月"));
    EXPECT_EQ(QLocale().dayName(1, QLocale::ShortFormat), QStringLiteral("周一"));
}

// A file dialog opens in the folder given, or else the one last used for its kind of file,
// and shows every column of its details whole.
TEST_F(StandardWindows, FileDialogsOpenWhereTheUserWasAndShowWholeColumns)
{
    SetRegistryKey(QStringLiteral("TervanaTest"), QStringLiteral("StandardWindows"));
    TempDir folder;
    std::filesystem::create_directory(folder.File("子目录"));
    std::ofstream(folder.File("炉温记录.xls")) << "x";
    const QString path = QString::fromStdString(folder.Path());

    FileDialogRequest request{true, QStringLiteral("Excel(*.xls)"), QStringLiteral("xls"), QStringLiteral("test-xls"),
                              path, {}};
    QFileDialog files(&owner);
    PrepareFileDialog(files, request);
    files.resize(480, 360);  // as small as a user may make it
    auto* model = files.findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    bool loaded = false;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, [&loaded] { loaded = true; });
    files.show();
    const QDeadlineTimer deadline(5000);
    while (!loaded && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(files.directory().absolutePath(), path);

    auto* details = files.findChild<QTreeView*>(QStringLiteral("treeView"));
    ASSERT_NE(details, nullptr);
    EXPECT_TRUE(details->isVisible());
    const QModelIndex root = details->rootIndex();
    ASSERT_EQ(model->rowCount(root), 2);
    QHeaderView* header = details->header();
    for (int column = 0; column < header->count(); ++column) {
        const QString heading = model->headerData(column, Qt::Horizontal).toString();
        EXPECT_GE(header->sectionSize(column), header->fontMetrics().horizontalAdvance(heading)) << heading.toStdString();
        for (int row = 0; row < model->rowCount(root); ++row) {
            const QModelIndex cell = model->index(row, column, root);
            EXPECT_GE(header->sectionSize(column), details->sizeHintForIndex(cell).width()) << heading.toStdString();
        }
    }
    files.reject();

    // The folder of a chosen file is where the next dialog of its kind opens.
    request.startFolder.clear();
    QTimer::singleShot(0, [&] {
        auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(shown, nullptr);
        shown->selectFile(path + QStringLiteral("/子目录/导出"));
        QMetaObject::invokeMethod(shown, "accept");
    });
    EXPECT_EQ(RunFileDialog(&owner, request), path + QStringLiteral("/子目录/导出.xls"));
    EXPECT_EQ(FileDialogFolder(request), path + QStringLiteral("/子目录"));
    SetRegistryKey(QStringLiteral("Tervana"), QStringLiteral("Tervana"));
}

TEST_F(StandardWindows, BoxesShowTheOneCaptionWholeCentredOverTheirOwner)
{
    // Short texts make narrow boxes; a box without a parent belongs to the active window, one
    // whose parent is a dialog that has just closed to that dialog's owner. Every box of the
    // program has the same caption.
    owner.setCentralWidget(new QWidget);
    owner.activateWindow();
    QDialog closed(&owner);
    closed.show();
    closed.accept();
    const struct {
        QWidget* parent;
        const char* text;
    } cases[] = {
        {&owner, "当前正在批量写入寄存器，是否强制终止？"},
        {owner.centralWidget(), "好"},
        {nullptr, "帮助文档未找到！"},
        {&closed, "导出成功！"},
    };
    for (const auto& c : cases) {
        ShowAndLook({c.parent, c.text, MessageIcon::Warning, MessageButtons::Ok}, QMessageBox::Ok,
                    [this](QMessageBox& box) {
                        EXPECT_EQ(box.windowTitle(), QStringLiteral("提示"));
                        EXPECT_EQ(box.parentWidget(), &owner);
                        EXPECT_GE(box.width(), CaptionWidth(box)) << box.windowTitle().toStdString();
                        ExpectCentredOver(box, owner);
                        const auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
                        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
                            << label->text().toStdString();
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
    const MessageBoxRequest request{&owner, "清空？", MessageIcon::Question, MessageButtons::YesNoDefaultNo};
    const int answer = ShowAndLook(request, QMessageBox::No, [](QMessageBox& box) {
        EXPECT_EQ(box.defaultButton(), box.button(QMessageBox::No));
        EXPECT_EQ(box.escapeButton(), box.button(QMessageBox::No));
        EXPECT_NE(box.button(QMessageBox::Yes), nullptr);
    });
    EXPECT_EQ(answer, IDNO);
}
