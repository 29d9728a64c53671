/*
 * Drives the launcher dialog through its real widgets against a temporary launcher folder that
 * also holds the settings store, so stored selections and fake program starts are real. Each test
 * opens a dialog with its own table of expected digests, then acts on the combo box and the
 * buttons. It then checks the started path, the collected messages, the dialog result and the
 * stored selection.
 */
#include "launcher/FileDigest.h"
#include "launcher/LastSelection.h"
#include "launcher/TervanaQMDlg.h"

#include "LauncherFolder.h"
#include "TestApplication.h"

#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

const QString kNotFound = QStringLiteral("未查到运行模块，请重新安装程序！");
const QString kStartFailed = QStringLiteral("运行模块打开失败，请重新安装程序！");

// Finds a button by its caption among all of the dialog's descendants and returns null when none
// matches, so the layout test can assert that a button exists.
QPushButton* Button(QDialog& dialog, const QString& text)
{
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->text() == text) {
            return button;
        }
    }
    return nullptr;
}

// The launcher's folder, a dialog on it and the messages the dialog showed.
class LauncherDialog : public ::testing::Test {
protected:
    std::unique_ptr<CTervanaQMDlg> Open(std::map<std::string, std::string> expectedDigests)
    {
        auto dialog = std::make_unique<CTervanaQMDlg>(std::move(expectedDigests));
        // The sink collects each message in place of a modal box, which would otherwise hold up
        // the test until it was dismissed.
        dialog->SetMessageSink([this](const QString& text) { messages.push_back(text); });
        // Shown so that isVisible can later tell whether the OK click closed the dialog.
        dialog->show();
        return dialog;
    }
    static QComboBox* Combo(QDialog& dialog) { return dialog.findChild<QComboBox*>(); }
    static void ClickOk(QDialog& dialog) { Button(dialog, QStringLiteral("确定"))->click(); }

    LauncherFolder folder;
    std::vector<QString> messages;
};

}  // namespace

TEST_F(LauncherDialog, ShowsTheEditionsWithTheCaptionAndButtons)
{
    const auto dialog = Open({});
    EXPECT_EQ(dialog->windowTitle(), "TervanaQM");
    EXPECT_EQ(dialog->size(), QSize(306, 161));
    QComboBox* combo = Combo(*dialog);
    ASSERT_NE(combo, nullptr);
    EXPECT_TRUE(combo->isEditable());
    QStringList items;
    for (int i = 0; i < combo->count(); ++i) {
        items << combo->itemText(i);
    }
    EXPECT_EQ(items, QStringList({"QM-2(Client)", "QM-2(Factory)", "QM-3", "QM-6"}));
    ASSERT_NE(Button(*dialog, "确定"), nullptr);
    EXPECT_TRUE(Button(*dialog, "确定")->isDefault());
    ASSERT_NE(Button(*dialog, "取消"), nullptr);
}

TEST_F(LauncherDialog, RestoresTheStoredSelectionWhenInRange)
{
    // The stored value stays in the settings store from one case to the next, so the first case,
    // which writes nothing, must come first to see the default row 0. Stored 0 to 3 are restored,
    // while 4, 5 and -1 leave no row and an empty edit text.
    const struct {
        std::optional<int> stored;
        int selected;
    } cases[] = {{std::nullopt, 0}, {2, 2}, {3, 3}, {4, -1}, {5, -1}, {-1, -1}};
    for (const auto& c : cases) {
        if (c.stored) {
            WriteLastComboSelection(*c.stored);
        }
        const auto dialog = Open({});
        EXPECT_EQ(Combo(*dialog)->currentIndex(), c.selected) << c.stored.value_or(-99);
        EXPECT_EQ(Combo(*dialog)->currentText(), c.selected < 0 ? "" : Combo(*dialog)->itemText(c.selected));
    }
}

// A copy of the monitor under another name is found by its content and really started;
// the choice is kept for the next start.
TEST_F(LauncherDialog, StartsTheProgramFoundByContentAndSavesTheChoice)
{
    // The copy's digest is the expected one, and the file under the program's own name has other
    // content, so a successful start shows that the lookup goes by content.
    const std::string copy = folder.AddFile("monitor-backup", folder.FakeProgram("monitor"));
    folder.AddFile("TervanaQM6", folder.FakeProgram("an older monitor"));
    // A stored 1 that reads back as 3 shows that the OK click saved the choice.
    WriteLastComboSelection(1);
    const auto dialog = Open({{"TervanaQM6", GetFileMD5(copy)}});
    Combo(*dialog)->setCurrentIndex(3);

    ClickOk(*dialog);
    // Waits for the path that the fake program wrote into the folder's pipe, so this checks that
    // the copy actually started.
    EXPECT_EQ(folder.WaitForStart(), copy);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ReadLastComboSelection(), 3);
}

TEST_F(LauncherDialog, NothingToStartShowsNotFoundKeepsTheDialogAndSavesNothing)
{
    const std::string monitor = folder.AddFile("TervanaQM6", folder.FakeProgram("monitor"));
    // Each case leaves the dialog with no program to start: a digest that matches no file, an
    // empty digest, a stored 5 that is past the four rows so nothing is selected, and "QM-6 " with
    // a trailing space, which differs from the item text and so selects no row.
    const struct {
        const char* what;
        std::string expectedDigest;
        int storedSelection;
        const char* typedText;  // typed into the list's edit field when not null
    } cases[] = {
        {"changed program", "0123456789abcdef0123456789abcdef", 3, nullptr},
        {"not shipped with this build", "", 3, nullptr},
        {"no row selected", GetFileMD5(monitor), 5, nullptr},
        {"typed text", GetFileMD5(monitor), 3, "QM-6 "},
    };
    for (const auto& c : cases) {
        // messages is a fixture member shared by all cases, so it is emptied for each one.
        messages.clear();
        WriteLastComboSelection(c.storedSelection);
        const auto dialog = Open({{"TervanaQM6", c.expectedDigest}});
        if (c.typedText) {
            Combo(*dialog)->lineEdit()->setText(c.typedText);
        }

        ClickOk(*dialog);
        EXPECT_EQ(messages, std::vector<QString>{kNotFound}) << c.what;
        EXPECT_TRUE(dialog->isVisible()) << c.what;
        // Reading back the value written at the start of the case shows that nothing was saved.
        EXPECT_EQ(ReadLastComboSelection(), c.storedSelection) << c.what;
    }
}

// The found file cannot be started (its interpreter is missing): the message, then the
// choice is saved and the dialog closes.
TEST_F(LauncherDialog, StartFailureShowsItsMessageAndStillSavesTheChoice)
{
    // The content hashes to the expected digest, so the program is found, but starting it fails on
    // the missing interpreter.
    const std::string broken = folder.AddFile("TervanaQM6", "#!/nonexistent/interpreter\n");
    const auto dialog = Open({{"TervanaQM6", GetFileMD5(broken)}});
    Combo(*dialog)->setCurrentIndex(3);

    ClickOk(*dialog);
    EXPECT_EQ(messages, std::vector<QString>{kStartFailed});
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(ReadLastComboSelection(), 3);
}

TEST_F(LauncherDialog, CancelSavesNothing)
{
    WriteLastComboSelection(1);
    const auto dialog = Open({});
    Combo(*dialog)->setCurrentIndex(3);
    // Cancel ends with Rejected, and the stored 1 is left as it was.
    Button(*dialog, "取消")->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(ReadLastComboSelection(), 1);
}

// Without a sink the message is a real box captioned with the application's title.
TEST_F(LauncherDialog, MessageBoxCarriesTheApplicationTitle)
{
    // No sink is set, and the empty digest table leaves nothing to find, so the not-found message
    // goes to a real box.
    CTervanaQMDlg dialog({});
    dialog.show();
    QString caption, text;
    // The zero-delay timer fires once an event loop runs, which is the loop of the modal box that
    // the OK click opens. It records the box and accepts it, which lets the click return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        caption = box->windowTitle();
        text = box->text();
        box->accept();
    });
    ClickOk(dialog);
    EXPECT_EQ(caption, "TervanaQM");
    EXPECT_EQ(text, kNotFound);
}
