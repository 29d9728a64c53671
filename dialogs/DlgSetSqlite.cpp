/*
 * Builds and runs the database page. The constructor lays out the path, size, disk-space and count
 * fields above a row of action buttons and connects each button to its slot. RefreshDbInfo fills
 * the fields from one ReadDatabaseInfo call run off the UI thread. Import, reset and both clears
 * first ask RefusedAsNotOwner, and import, backup and reset also refuse while the serial watch is
 * on. Destructive steps ask a Yes/No question with No as default before acting, and the page
 * refreshes its fields after a successful import or reset and after either clear.
 */
#include "dialogs/DlgSetSqlite.h"

#include "comm/SerialCommandPool.h"
#include "dialogs/DatabasePage.h"
#include "dialogs/DatabasePageDesktop.h"
#include "dialogs/DatabasePageJob.h"
#include "dialogs/OffUiThread.h"
#include "framework/MessageBox.h"
#include "framework/StringTable.h"
#include "framework/WaitCursor.h"
#include "history/HistoryFileSteps.h"
#include "history/HistoryImport.h"
#include "history/HistoryMaintenance.h"
#include "model/ChartSettings.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <ctime>

namespace {

QLineEdit* MakeReadOnlyEdit(QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

// All five action buttons share one minimum size. With autoDefault off, Enter in the settings
// dialog goes to its default button rather than to one of these actions.
QPushButton* MakeActionButton(const char* text, QWidget* parent)
{
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setMinimumSize(108, 44);
    button->setAutoDefault(false);
    return button;
}

bool IsMonitoring()
{
    // Import, backup and reset are refused while this watch flag is on; the clears do not ask it.
    return GetSerialCommandPool().IsWatchEnabled();
}

// The step's own text; when the database did not open again after it (logging and the
// history views then have none), followed by the text of a failed open.
void ShowStepResult(QWidget* page, const QString& text, MessageIcon icon, bool reopened)
{
    // When the database did not reopen, the box is an Error box whatever icon was asked, so even a
    // finished backup is reported as an error.
    if (reopened) {
        ShowPromptBox(page, text, icon);
    } else {
        ShowPromptBox(page, text + QStringLiteral("\n\n") + LoadQString(10439), MessageIcon::Error);
    }
}

// The failure's text with why it failed under it.
QString WithReason(const QString& text, const std::string& reason)
{
    // An empty reason leaves the text as it is, with no trailing blank lines.
    return reason.empty() ? text : text + QStringLiteral("\n\n") + QString::fromStdString(reason);
}

// Asks before every record of a table is deleted; No is the default.
bool ConfirmClear(QWidget* parent, const char* records)
{
    // records fills %1, e.g. "历史报警" for the alarm table.
    const QString text = QString::fromUtf8("是否清空全部%1记录？\n\n清空后无法恢复。").arg(QString::fromUtf8(records));
    // Anything but IDYES, including the default No, returns false and stops the clear.
    return ShowPromptBox(parent, text, MessageIcon::Question, MessageButtons::YesNoDefaultNo) == IDYES;
}

}  // namespace

CDlgSetSqlite::CDlgSetSqlite(QWidget* parent)
    : QWidget(parent),
      m_btnBackup(MakeActionButton("备份数据", this)),
      m_btnImport(MakeActionButton("导入数据", this)),
      m_edAlarmCount(MakeReadOnlyEdit(this)),
      m_edHistoryCount(MakeReadOnlyEdit(this)),
      m_edDbSize(MakeReadOnlyEdit(this)),
      m_edDbPath(MakeReadOnlyEdit(this)),
      m_stDiskSpace(new QLabel(this)),
      m_stReadOnly(new QLabel(this)),
      m_stCountProblem(new QLabel(this))
{
    m_stDiskSpace->setAlignment(Qt::AlignCenter);
    // Plain text, so a path or reason holding markup characters is shown as it is.
    m_stDiskSpace->setTextFormat(Qt::PlainText);
    // The read-only and count-problem labels start hidden; RefreshDbInfo shows each only when it
    // has text for it.
    for (QLabel* label : {m_stReadOnly, m_stCountProblem}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->hide();
    }

    auto* openFolder = new QPushButton(QStringLiteral("打开目录"), this);
    openFolder->setAutoDefault(false);
    auto* clearAlarm = MakeActionButton("清空报警", this);
    auto* clearHistory = MakeActionButton("清空历史温度", this);
    auto* reset = MakeActionButton("重置全部", this);

    auto* file = new QGroupBox(QStringLiteral("文件"), this);
    auto* fileGrid = new QGridLayout(file);
    fileGrid->addWidget(new QLabel(QStringLiteral("数据路径:"), file), 0, 0);
    fileGrid->addWidget(m_edDbPath, 0, 1, 1, 2);
    fileGrid->addWidget(openFolder, 0, 3);
    fileGrid->addWidget(new QLabel(QStringLiteral("数据大小:"), file), 1, 0);
    fileGrid->addWidget(m_edDbSize, 1, 1);
    fileGrid->addWidget(m_stDiskSpace, 1, 2, 1, 2);
    // Column 2 takes the spare width, so the path edit (columns 1 to 2) and the disk-space label
    // grow while the folder button keeps its size.
    fileGrid->setColumnStretch(2, 1);

    auto* counts = new QGroupBox(QStringLiteral("当前存储记录数"), this);
    auto* countGrid = new QGridLayout(counts);
    countGrid->addWidget(new QLabel(QStringLiteral("报警条数:"), counts), 0, 0);
    countGrid->addWidget(m_edAlarmCount, 0, 1);
    countGrid->addWidget(new QLabel(QStringLiteral("温度记录:"), counts), 0, 2);
    countGrid->addWidget(m_edHistoryCount, 0, 3);
    countGrid->addWidget(m_stCountProblem, 1, 0, 1, 4);

    auto* buttons = new QHBoxLayout;
    // Left to right: import, backup, clear alarms, clear history, reset.
    for (QPushButton* button : {m_btnImport, m_btnBackup, clearAlarm, clearHistory, reset}) {
        buttons->addWidget(button);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(16);
    layout->addWidget(m_stReadOnly);
    layout->addWidget(file);
    layout->addWidget(counts);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(m_btnImport, &QPushButton::clicked, this, &CDlgSetSqlite::OnImportDb);
    connect(m_btnBackup, &QPushButton::clicked, this, &CDlgSetSqlite::OnBackupDb);
    connect(openFolder, &QPushButton::clicked, this, &CDlgSetSqlite::OnOpenDbFolder);
    connect(clearAlarm, &QPushButton::clicked, this, &CDlgSetSqlite::OnClearAlarm);
    connect(clearHistory, &QPushButton::clicked, this, &CDlgSetSqlite::OnClearHistory);
    connect(reset, &QPushButton::clicked, this, &CDlgSetSqlite::OnResetDb);
}

void CDlgSetSqlite::RefreshDbInfo()
{
    // The counts read every row of a large file: seconds, which the window does not wait for.
    const DatabaseInfo info = RunOffUiThread(this, [] { return ReadDatabaseInfo(); });
    // Every field below comes from the same info, which is read once in RunOffUiThread.
    m_edDbPath->setText(QString::fromStdString(info.path));
    m_edDbSize->setText(QString::fromStdString(info.sizeText));
    if (info.hasDiskSpace) {
        // String 10474 is a printf format that takes the free text first and the total text
        // second.
        m_stDiskSpace->setText(
            QString::asprintf(LoadString(10474).c_str(), info.diskFreeText.c_str(), info.diskTotalText.c_str()));
    }
    const QString unknown = QStringLiteral("无法统计");
    // An empty optional count shows "无法统计" instead of a number; the reason, if any, goes to
    // m_stCountProblem.
    m_edHistoryCount->setText(info.historyCount ? QString::number(*info.historyCount) : unknown);
    m_edAlarmCount->setText(info.alarmCount ? QString::number(*info.alarmCount) : unknown);
    m_stCountProblem->setText(QStringLiteral("无法统计记录数：") + QString::fromStdString(info.countProblem));
    // The text is always set, but the label is visible only when there is a reason.
    m_stCountProblem->setVisible(!info.countProblem.empty());
    m_stReadOnly->setText(QStringLiteral("只读：") + QString::fromStdString(info.readOnlyText));
    m_stReadOnly->setVisible(!info.readOnlyText.empty());
}

bool CDlgSetSqlite::RefusedAsNotOwner()
{
    // An empty refusal means this program may change the database; any other text is shown as the
    // refusal.
    const std::string refusal = ChangeRefusal();
    if (refusal.empty()) {
        return false;
    }
    ShowPromptBox(this, QString::fromStdString(refusal), MessageIcon::Error);
    return true;
}

void CDlgSetSqlite::OnImportDb()
{
    if (RefusedAsNotOwner()) {
        return;
    }
    // Ownership is checked before the watch flag, and both before any file dialog, so a refused
    // import asks nothing.
    if (IsMonitoring()) {
        ShowPromptBox(this, LoadQString(10461), MessageIcon::Error);
        return;
    }
    const QString path = GetDatabasePageDesktop().chooseImportFile(this);
    // An empty path ends the import without a message.
    if (path.isEmpty()) {
        return;
    }
    // import is kept across both steps: Stage checks the chosen file and Replace later swaps it
    // in, with the confirmation between them.
    CHistoryImport import(path.toStdString());
    ImportCheck check;
    {
        // The wait cursor covers only the staging and is gone before any message box appears.
        WaitCursor wait;
        check = RunOffUiThread(this, [&import] { return import.Stage(); });
    }
    // Each of these problems ends the import before the question, so nothing is replaced; any
    // other check result goes on to the confirmation.
    if (check.problem == ImportProblem::Refused) {
        ShowPromptBox(this, LoadQString(10460), MessageIcon::Error);
        return;
    }
    if (check.problem == ImportProblem::NotOwner) {
        ShowPromptBox(this, QString::fromStdString(check.reason), MessageIcon::Error);
        return;
    }
    if (check.problem == ImportProblem::Staging) {
        ShowPromptBox(this, QStringLiteral("无法准备导入的文件：%1").arg(QString::fromStdString(check.reason)),
                      MessageIcon::Error);
        return;
    }
    if (ShowPromptBox(this, LoadQString(10459), MessageIcon::Question, MessageButtons::YesNoDefaultNo) != IDYES) {
        return;
    }
    std::string error;
    bool replaced = false;
    {
        WaitCursor wait;
        // Replace runs on the UI thread under the wait cursor and reports why it failed through
        // error.
        replaced = import.Replace(&error);
    }
    // The fields are refreshed only after a successful replace.
    if (replaced) {
        RefreshDbInfo();
        ShowPromptBox(this, LoadQString(10462), MessageIcon::Information);
    } else {
        ShowPromptBox(this, WithReason(LoadQString(10463), error), MessageIcon::Error);
    }
}

void CDlgSetSqlite::OnBackupDb()
{
    const std::time_t now = std::time(nullptr);
    const std::string db = GetDatabasePath();
    // Backup checks only the watch flag, not RefusedAsNotOwner.
    if (IsMonitoring()) {
        ShowPromptBox(this, LoadQString(10461), MessageIcon::Error);
        return;
    }
    std::tm local{};
    // Local time of the click, used only for the suggested file name.
    localtime_r(&now, &local);
    const QString suggested = QString::fromStdString(DefaultBackupFileName(local));
    const QString chosen = GetDatabasePageDesktop().chooseBackupFile(this, suggested);
    if (chosen.isEmpty()) {
        return;
    }
    const std::string target = WithDb3Extension(chosen.toStdString());
    // RunWithProgressBox shows the text while BackupHistoryDb runs; the returned step tells
    // whether it finished, was cancelled or failed, and whether the database opened again.
    const DatabaseStep backup =
        RunWithProgressBox(this, QStringLiteral("正在备份历史数据库……"), [&target] { return BackupHistoryDb(target); });
    if (backup.done) {
        ShowStepResult(this, LoadQString(10464), MessageIcon::Information, backup.reopened);
        GetDatabasePageDesktop().showFolder(QFileInfo(QString::fromStdString(db)).absolutePath());
    } else if (backup.cancelled) {
        ShowPromptBox(this, QStringLiteral("已取消"), MessageIcon::Information);
    } else {
        ShowStepResult(this, WithReason(LoadQString(10465), backup.reason), MessageIcon::Error, backup.reopened);
    }
}

void CDlgSetSqlite::OnOpenDbFolder()
{
    // absolutePath of the database file gives its folder, e.g. "a/b/history.db3" gives "a/b".
    GetDatabasePageDesktop().showFolder(QFileInfo(QString::fromStdString(GetDatabasePath())).absolutePath());
}

void CDlgSetSqlite::OnClearAlarm()
{
    // Short-circuit: the question is asked only when not refused, and the clear goes on only after
    // Yes.
    if (RefusedAsNotOwner() || !ConfirmClear(this, "历史报警")) {
        return;
    }
    std::string error;
    // The table is named by text, and error collects the reason on failure.
    const bool cleared = RunOffUiThread(this, [&error] { return ClearHistoryTable("alarm", &error); });
    // Refreshed before the message and on either outcome, so the counts show what is left even
    // after a failure.
    RefreshDbInfo();
    if (cleared) {
        ShowPromptBox(this, LoadQString(10469), MessageIcon::Information);
    } else {
        ShowPromptBox(this, WithReason(LoadQString(10470), error), MessageIcon::Error);
    }
}

void CDlgSetSqlite::OnClearHistory()
{
    if (RefusedAsNotOwner() || !ConfirmClear(this, "历史温度")) {
        return;
    }
    std::string error;
    // Same steps as the alarm clear, for the "history" table.
    const bool cleared = RunOffUiThread(this, [&error] { return ClearHistoryTable("history", &error); });
    RefreshDbInfo();
    if (cleared) {
        ShowPromptBox(this, LoadQString(10467), MessageIcon::Information);
    } else {
        ShowPromptBox(this, WithReason(LoadQString(10468), error), MessageIcon::Error);
    }
}

void CDlgSetSqlite::OnResetDb()
{
    if (RefusedAsNotOwner()) {
        return;
    }
    // As with import, ownership is checked before the watch flag and both before the question.
    if (IsMonitoring()) {
        ShowPromptBox(this, LoadQString(10461), MessageIcon::Error);
        return;
    }
    if (ShowPromptBox(this, LoadQString(10471), MessageIcon::Question, MessageButtons::YesNoDefaultNo) != IDYES) {
        return;
    }
    // ResetHistoryDb runs on the UI thread, with neither a progress box nor a wait cursor.
    const DatabaseStep reset = ResetHistoryDb();
    if (reset.done) {
        RefreshDbInfo();
        ShowStepResult(this, LoadQString(10473), MessageIcon::Information, reset.reopened);
    } else {
        // String 10472 is a printf format that takes the reason as its one string argument.
        ShowStepResult(this, QString::asprintf(LoadString(10472).c_str(), reset.reason.c_str()), MessageIcon::Error,
                       reset.reopened);
    }
}
