/*
 * Drives the database settings page through its handlers against a real history database in a
 * temporary program folder. A scripted message-box recorder and test callbacks answer for the
 * desktop's file pickers and folder viewer. Each test sets m_importChoice or m_backupChoice,
 * scripts the answers the recorder hands out in order, calls a handler, and then checks the
 * recorded boxes, the page's text fields and the row count read back from the database. SetUp must
 * open and fill the database before the page refreshes. TearDown undoes every global override so
 * the next test starts from the same state.
 */
#include "dialogs/DlgSetSqlite.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/DatabasePage.h"
#include "dialogs/DatabasePageDesktop.h"
#include "framework/StringTable.h"
#include "history/HistoryDb.h"
#include "history/HistoryInserts.h"
#include "history/HistoryImport.h"
#include "history/HistoryJobConnection.h"
#include "history/HistoryMaintenance.h"
#include "history/StepProbe.h"
#include "model/ChartSettings.h"
#include "platform/ModuleDir.h"

#include "DlgSystemSettingTestSupport.h"
#include "FileSizeLimit.h"
#include "TempDir.h"

#include <array>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Every sample carries this one time, so the history rows differ only by channel.
constexpr int64_t kT0 = 1700000000;

// Builds a row on station 1, device 1, holding 20.5 shown to one decimal; SetUp logs channels 1 to
// 3 and reuses channel 1 for the alarm row.
HistorySample Sample(uint32_t channel)
{
    HistorySample sample;
    sample.stime = kT0;
    sample.station = 1;
    sample.deviceId = 1;
    sample.channelId = channel;
    sample.pv = 20.5;
    sample.decimals = 1;
    return sample;
}

// The program's folder in a temporary folder with its database open and holding three
// history rows and one alarm row; the desktop answers from the test.
class DlgSetSqliteTest : public ::testing::Test, public WithCNumericAndTime {
protected:
    // Order matters: the module folder is overridden and the cached database path is reset before
    // opening, so the database is made under the temporary folder; the page refreshes last, so its
    // fields show three history rows and one alarm.
    void SetUp() override
    {
        SetModuleDirOverride(m_dir.Path());
        ResetDatabasePathForTests();
        std::string error;
        ASSERT_TRUE(OpenHistoryDb(&error)) << error;
        for (uint32_t channel = 1; channel <= 3; ++channel) {
            // One single-row call per channel leaves exactly three history rows, the count several
            // tests expect.
            ASSERT_TRUE(LogRows(std::array{Sample(channel)}));
        }
        // An empty history list with one alarm entry adds only the single alarm row.
        ASSERT_TRUE(LogRows({}, std::array{AlarmEntry{1, Sample(1)}}));
        // The first callback answers the import picker, the second answers the backup picker and
        // keeps the name it suggested, and the third records each folder the page asks to show; an
        // empty choice reads as a cancelled picker, which CancelledFileDialogChangesNothing relies
        // on.
        SetDatabasePageDesktop({
            [this](QWidget*) { return m_importChoice; },
            [this](QWidget*, const QString& suggested) {
                m_suggestedName = suggested;
                return m_backupChoice;
            },
            [this](const QString& folder) { m_shownFolders << folder; },
        });
        m_page.RefreshDbInfo();
    }
    void TearDown() override
    {
        // Monitoring is switched off because some tests enable it, and the desktop, module folder
        // and database path are globals shared by every test in the process.
        GetSerialCommandPool().SetWatchEnabled(false);
        SetDatabasePageDesktop({});
        CloseHistoryDb();
        SetModuleDirOverride("");
        ResetDatabasePathForTests();
    }

    // The path the page is expected to show: the database file under db in the temporary folder.
    std::string DbPath() const { return m_dir.File("db/db_qm6.db3"); }
    static int64_t HistoryRows()
    {
        // -1 stands for a failed count, so a closed database never looks like an empty one.
        int64_t count = -1;
        return CountHistoryRecords(count) ? count : -1;
    }
    // A copy of the current database, closed, as a file to import.
    std::string CopyOfDb(const std::string& name)
    {
        // The copy is taken from the closed file, and the database is reopened so the test goes on
        // against it.
        CloseHistoryDb();
        fs::copy_file(DbPath(), m_dir.File(name));
        EXPECT_TRUE(OpenHistoryDb());
        return m_dir.File(name);
    }

    TempDir m_dir;
    // Declared before m_page, so the recorder's handler is set before the page exists and removed
    // only after the page is destroyed, since members are destroyed in reverse order.
    MessageBoxRecorder m_boxes;
    CDlgSetSqlite m_page{nullptr};
    // The path the import picker returns; left empty, the picker counts as cancelled.
    QString m_importChoice;
    QString m_backupChoice;
    // The file name the page offered in the backup picker, checked for its db_ prefix and .db3
    // suffix.
    QString m_suggestedName;
    QStringList m_shownFolders;
};

TEST_F(DlgSetSqliteTest, ShowsPathSizeCountsAndDiskSpace)
{
    EXPECT_EQ(m_page.m_edDbPath->text().toStdString(), DbPath());
    // Only the KB unit is checked because the file's exact size is not fixed; the disk-space label
    // is checked only for its fixed wording.
    EXPECT_TRUE(m_page.m_edDbSize->text().endsWith("KB")) << m_page.m_edDbSize->text().toStdString();
    EXPECT_EQ(m_page.m_edHistoryCount->text(), "3");
    EXPECT_EQ(m_page.m_edAlarmCount->text(), "1");
    EXPECT_TRUE(m_page.m_stDiskSpace->text().startsWith("(剩余空间："));
    EXPECT_TRUE(m_page.m_stDiskSpace->text().contains("， 磁盘总大小："));
}

// Counts that cannot be taken are not shown as 0: the page says why.
TEST_F(DlgSetSqliteTest, CountsOfAClosedDatabaseAreUnknownWithTheReason)
{
    CloseHistoryDb();
    m_page.RefreshDbInfo();
    EXPECT_EQ(m_page.m_edHistoryCount->text(), "无法统计");
    EXPECT_EQ(m_page.m_edAlarmCount->text(), "无法统计");
    // isVisibleTo asks whether the label would show within the page, since the page itself is
    // never shown.
    EXPECT_TRUE(m_page.m_stCountProblem->isVisibleTo(&m_page));
    EXPECT_EQ(m_page.m_stCountProblem->text(), "无法统计记录数：历史数据库未打开");
}

TEST_F(DlgSetSqliteTest, ClearsEachTableOnItsOwnAfterAskingWithNoTheDefault)
{
    // Answered No: nothing is deleted.
    m_boxes.answers = {IDNO, IDNO};
    // Each No answer uses up one box, and the recorded texts come in call order: alarm first, then
    // history.
    m_page.OnClearAlarm();
    m_page.OnClearHistory();
    ASSERT_EQ(m_boxes.boxes.size(), 2u);
    EXPECT_EQ(m_boxes.boxes[0].text, "是否清空全部历史报警记录？\n\n清空后无法恢复。");
    EXPECT_EQ(m_boxes.boxes[1].text, "是否清空全部历史温度记录？\n\n清空后无法恢复。");
    for (const MessageBoxRequest& box : m_boxes.boxes) {
        EXPECT_EQ(box.icon, MessageIcon::Question);
        EXPECT_EQ(box.buttons, MessageButtons::YesNoDefaultNo);
    }
    EXPECT_NE(m_page.m_edAlarmCount->text(), "0");
    EXPECT_EQ(m_page.m_edHistoryCount->text(), "3");

    // Yes answers each confirmation and OK answers each result box; the final Yes confirms the
    // alarm clear after the database is closed, and its failure box gets IDOK because the list is
    // empty by then.
    m_boxes.answers = {IDYES, IDOK, IDYES, IDOK, IDYES, IDOK, IDYES};
    m_page.OnClearAlarm();
    EXPECT_EQ(m_page.m_edAlarmCount->text(), "0");
    // Clearing alarms leaves the three history rows in place, so each table is cleared on its own.
    EXPECT_EQ(m_page.m_edHistoryCount->text(), "3");
    EXPECT_EQ(m_boxes.LastText(), "清除历史报警成功！");
    EXPECT_EQ(m_boxes.boxes.back().icon, MessageIcon::Information);

    m_page.OnClearHistory();
    EXPECT_EQ(m_page.m_edHistoryCount->text(), "0");
    EXPECT_EQ(m_boxes.LastText(), "清除历史温度成功！");

    // With the database closed, each clear still asks first and then reports failure with the
    // reason after a blank line.
    CloseHistoryDb();
    m_page.OnClearHistory();
    // The failure says why under its own text.
    EXPECT_EQ(m_boxes.LastText(), "清除历史温度失败，数据库文件可能损坏！\n\n历史数据库未打开");
    EXPECT_EQ(m_boxes.boxes.back().icon, MessageIcon::Error);
    m_page.OnClearAlarm();
    EXPECT_EQ(m_boxes.LastText(), "清除历史报警失败，数据库文件可能损坏！\n\n历史数据库未打开");
}

TEST_F(DlgSetSqliteTest, ImportReplacesTheDatabaseAfterConfirmation)
{
    const std::string saved = CopyOfDb("saved.db3");
    // The saved copy keeps three rows while the live table is emptied, so the row count tells
    // whether an import happened: 0 after No, 3 after Yes.
    ASSERT_TRUE(ClearHistoryTable("history"));
    m_importChoice = QString::fromStdString(saved);

    m_boxes.answers = {IDNO};
    m_page.OnImportDb();
    EXPECT_EQ(m_boxes.LastText(), "此操作将清空现有所有数据，是否继续导入？");
    EXPECT_EQ(m_boxes.boxes.back().buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(HistoryRows(), 0);

    m_boxes.answers = {IDYES};
    m_page.OnImportDb();
    EXPECT_EQ(m_boxes.LastText(), "导入成功！");
    EXPECT_EQ(HistoryRows(), 3);
    EXPECT_EQ(m_page.m_edHistoryCount->text(), "3");
}

TEST_F(DlgSetSqliteTest, ImportRefusesAFileThatIsNoDatabaseOfOurs)
{
    const std::string other = m_dir.File("other.db3");
    // Plain text under a .db3 name, so the extension alone cannot pass; a single box means the
    // refusal comes before any confirmation.
    std::ofstream(other) << "not a database";
    m_importChoice = QString::fromStdString(other);
    m_page.OnImportDb();
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.LastText(), "无效的数据库文件格式！");
    EXPECT_EQ(HistoryRows(), 3);
}

// A good file that cannot be staged (no room beside the database) is not called invalid.
TEST_F(DlgSetSqliteTest, ImportThatCannotBeStagedSaysWhatFailed)
{
    m_importChoice = QString::fromStdString(CopyOfDb("saved.db3"));
    {
        // The limit lives only for this block, so staging fails while the checks after it run
        // without the limit.
        const FileSizeLimit full(1024);
        m_page.OnImportDb();
    }
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_TRUE(m_boxes.LastText().startsWith("无法准备导入的文件：")) << m_boxes.LastText().toStdString();
    // After the failure the page must be enabled again, and the live rows stay at 3.
    EXPECT_TRUE(m_page.isEnabled());
    EXPECT_EQ(HistoryRows(), 3);
}

TEST_F(DlgSetSqliteTest, CancelledFileDialogChangesNothing)
{
    // Both pickers return empty here, so no box at all may be shown.
    m_page.OnImportDb();
    m_page.OnBackupDb();
    EXPECT_TRUE(m_boxes.boxes.empty());
    EXPECT_EQ(HistoryRows(), 3);
}

TEST_F(DlgSetSqliteTest, ImportAndBackupAreRefusedWhileMonitoring)
{
    // With monitoring on, both handlers refuse with one error box each, and no backup file is
    // written.
    GetSerialCommandPool().SetWatchEnabled(true);
    m_importChoice = QString::fromStdString(CopyOfDb("saved.db3"));
    m_backupChoice = QString::fromStdString(m_dir.File("backup.db3"));
    m_page.OnImportDb();
    m_page.OnBackupDb();
    ASSERT_EQ(m_boxes.boxes.size(), 2u);
    for (const auto& box : m_boxes.boxes) {
        EXPECT_EQ(box.text, "当前正在监控设备，无法对数据库进行操作！");
        EXPECT_EQ(box.icon, MessageIcon::Error);
    }
    EXPECT_FALSE(fs::exists(m_dir.File("backup.db3")));
}

TEST_F(DlgSetSqliteTest, BackupCopiesTheDatabaseAndLeavesItOpen)
{
    // The page must add .db3, and the folder it shows is the database's own folder, not the one
    // the backup was written to.
    m_backupChoice = QString::fromStdString(m_dir.File("copy"));  // typed without extension
    m_page.OnBackupDb();
    EXPECT_TRUE(m_suggestedName.startsWith("db_"));
    EXPECT_TRUE(m_suggestedName.endsWith(".db3"));
    EXPECT_EQ(m_boxes.LastText(), "备份成功！");
    ASSERT_TRUE(fs::exists(m_dir.File("copy.db3")));
    EXPECT_TRUE(ValidateHistoryDbFile(m_dir.File("copy.db3")));
    EXPECT_EQ(m_shownFolders, QStringList{QString::fromStdString(m_dir.File("db"))});
    // The database answers again, and no partial file is left.
    EXPECT_EQ(HistoryRows(), 3);
    // Checks every entry in the temporary folder for a leftover name containing .part.
    for (const auto& entry : fs::directory_iterator(m_dir.Path())) {
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos);
    }
}

TEST_F(DlgSetSqliteTest, FailedBackupKeepsTheTargetAndTheDatabase)
{
    // A target in a folder that does not exist makes the write fail; the message must name the
    // chosen path, and no folder is shown.
    m_backupChoice = QString::fromStdString(m_dir.File("missing-folder/copy.db3"));
    m_page.OnBackupDb();
    EXPECT_TRUE(m_boxes.LastText().startsWith("备份失败，请检查文件是否被其他程序占用！\n\n无法写入备份文件 " +
                                              m_backupChoice + "（"))
        << m_boxes.LastText().toStdString();
    EXPECT_TRUE(m_shownFolders.isEmpty());
    EXPECT_EQ(HistoryRows(), 3);
}

// 取消 while the copy runs ends the backup with a plain "已取消": no error, no file.
TEST_F(DlgSetSqliteTest, CancelledBackupSaysSoWithoutAnError)
{
    m_backupChoice = QString::fromStdString(m_dir.File("copy.db3"));
    // The job holds at its first step until 取消 has been pressed.
    SetStepProbe([] {
        if (const std::atomic<bool>* cancel = JobCancelFlag()) {
            while (!cancel->load()) {
                std::this_thread::yield();
            }
        }
    });
    // Queued with zero delay, this runs once OnBackupDb is waiting with its progress dialog open,
    // and it clicks the first push button found in that dialog.
    QTimer::singleShot(0, &m_page, [this] {
        auto* box = m_page.findChild<QProgressDialog*>();
        ASSERT_NE(box, nullptr);
        box->findChild<QPushButton*>()->click();
    });
    m_page.OnBackupDb();
    // Cleared at once so that jobs in later tests are not held.
    SetStepProbe(nullptr);
    ASSERT_EQ(m_boxes.boxes.size(), 1u);
    EXPECT_EQ(m_boxes.LastText(), "已取消");
    EXPECT_NE(m_boxes.boxes.back().icon, MessageIcon::Error);
    EXPECT_FALSE(fs::exists(m_dir.File("copy.db3")));
    EXPECT_EQ(HistoryRows(), 3);
}

// A file that is no database is not backed up as one; a reset whose open after it fails
// says so after its own text.
TEST_F(DlgSetSqliteTest, BackupOfADamagedFileFailsAndAResetSaysTheDatabaseDidNotOpenAgain)
{
    // The suffix a reset adds when the database cannot be opened again after it.
    const QString openFailed = QStringLiteral("\n\n初始化sqlite失败，请以右键以管理员方式运行！");
    CloseHistoryDb();
    // 4096 bytes of x overwrite the closed database file, so it is no longer a valid SQLite file.
    std::ofstream(DbPath(), std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
    m_backupChoice = QString::fromStdString(m_dir.File("copy.db3"));
    m_page.OnBackupDb();
    EXPECT_EQ(m_boxes.LastText(), "备份失败，请检查文件是否被其他程序占用！\n\n无法复制历史数据库（file is not a database）");
    EXPECT_FALSE(fs::exists(m_dir.File("copy.db3")));
    EXPECT_FALSE(g_bHistoryDbOpen);

    m_boxes.answers = {IDYES};
    {
        // With the limit in force during the reset, the reset reports success for its own step but
        // appends the open failure and uses the error icon.
        FileSizeLimit diskFull(1);
        m_page.OnResetDb();
    }
    EXPECT_EQ(m_boxes.LastText(), "操作成功！" + openFailed);
    EXPECT_EQ(m_boxes.boxes.back().icon, MessageIcon::Error);
    EXPECT_FALSE(g_bHistoryDbOpen);
}

TEST_F(DlgSetSqliteTest, BackupThroughALinkReplacesTheFileItNames)
{
    fs::create_directory(m_dir.File("backups"));
    std::ofstream(m_dir.File("backups/latest.db3")) << "old backup";
    // latest.db3 in the temporary folder links to the old backup; afterwards it must still be a
    // link, and the file it names must hold a valid database.
    fs::create_symlink(m_dir.File("backups/latest.db3"), m_dir.File("latest.db3"));
    m_backupChoice = QString::fromStdString(m_dir.File("latest.db3"));
    m_page.OnBackupDb();
    EXPECT_EQ(m_boxes.LastText(), "备份成功！");
    EXPECT_TRUE(fs::is_symlink(m_dir.File("latest.db3")));
    EXPECT_TRUE(ValidateHistoryDbFile(m_dir.File("backups/latest.db3")));
}

TEST_F(DlgSetSqliteTest, ResetMakesANewEmptyDatabase)
{
    // No keeps the three rows; Yes must leave a new open database with both counts at 0.
    m_boxes.answers = {IDNO};
    m_page.OnResetDb();
    EXPECT_EQ(m_boxes.boxes.back().buttons, MessageButtons::YesNoDefaultNo);
    EXPECT_EQ(HistoryRows(), 3);

    m_boxes.answers = {IDYES};
    m_page.OnResetDb();
    EXPECT_EQ(m_boxes.LastText(), "操作成功！");
    EXPECT_TRUE(g_bHistoryDbOpen);
    EXPECT_EQ(HistoryRows(), 0);
    EXPECT_EQ(m_page.m_edHistoryCount->text(), "0");
    EXPECT_EQ(m_page.m_edAlarmCount->text(), "0");
}

TEST_F(DlgSetSqliteTest, ResetThroughALinkKeepsTheLink)
{
    CloseHistoryDb();
    // The database file is moved and a link is put at its path, then reopened through that link;
    // the reset must rebuild the named file rather than replace the link.
    fs::rename(DbPath(), m_dir.File("history.db3"));
    fs::create_symlink(m_dir.File("history.db3"), DbPath());
    ASSERT_TRUE(OpenHistoryDb());
    m_boxes.answers = {IDYES};
    m_page.OnResetDb();
    EXPECT_EQ(m_boxes.LastText(), "操作成功！");
    EXPECT_TRUE(fs::is_symlink(DbPath()));
    EXPECT_EQ(HistoryRows(), 0);
    EXPECT_TRUE(ValidateHistoryDbFile(m_dir.File("history.db3")));
}

TEST_F(DlgSetSqliteTest, ResetThatCannotDeleteTellsWhyAndReopens)
{
    // Removing the closed file makes the reset's delete fail; the system's error text follows the
    // page's own message, and the database is open again afterwards.
    CloseHistoryDb();
    fs::remove(DbPath());  // nothing left to delete
    m_boxes.answers = {IDYES};
    m_page.OnResetDb();
    EXPECT_EQ(m_boxes.LastText(), "操作失败，请检查软件是否多开导致文件被占用！\n\n原因：No such file or directory");
    EXPECT_EQ(m_boxes.boxes.back().icon, MessageIcon::Error);
    EXPECT_TRUE(g_bHistoryDbOpen);
}

TEST_F(DlgSetSqliteTest, OpenFolderShowsTheDatabaseFolder)
{
    m_page.OnOpenDbFolder();
    // The folder shown is the database's folder, db, under the temporary folder.
    EXPECT_EQ(m_shownFolders, QStringList{QString::fromStdString(m_dir.File("db"))});
}

TEST(DatabasePage, BackupNameAndExtension)
{
    // tm_year counts years after 1900 and tm_mon counts from 0, so month 2 appears as 03 in the
    // name, and the time appears as hhmmss.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 2;
    local.tm_mday = 5;
    local.tm_hour = 7;
    local.tm_min = 8;
    local.tm_sec = 9;
    EXPECT_EQ(DefaultBackupFileName(local), "db_2026-03-05_070809.db3");
    // An extension is added only when the last path part has none: a dot in a folder name does not
    // count, and an existing .bak is kept.
    EXPECT_EQ(WithDb3Extension("/tmp/copy"), "/tmp/copy.db3");
    EXPECT_EQ(WithDb3Extension("/tmp/copy.bak"), "/tmp/copy.bak");
    EXPECT_EQ(WithDb3Extension("/tmp/a.b/copy"), "/tmp/a.b/copy.db3");
}

}  // namespace
