// A second program in a folder whose history another program owns, driving the real database
// page as a user would:
//     DatabasePageProbe ACTION [FILE]
// opens the database as the program's start-up does, shows the page, prints its counts and
// its read-only line, then presses the button of ACTION (reset, clear-history, clear-alarm,
// import FILE, backup FILE). Every box is printed as "box: TEXT" and answered Yes.
#include "dialogs/DatabasePageDesktop.h"
#include "dialogs/DlgSetSqlite.h"
#include "framework/Locale.h"
#include "framework/MessageBox.h"
#include "shell/HistoryDbNotices.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include <cstdio>
#include <map>
#include <string>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    RestoreCNumericAndTime();
    if (argc < 2) {
        std::printf("usage: DatabasePageProbe ACTION [FILE]\n");
        return 2;
    }
    const std::string action = argv[1];
    const QString file = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    SetMessageBoxHandler([](const MessageBoxRequest& request) {
        std::printf("box: %s\n", request.text.toUtf8().constData());
        std::fflush(stdout);
        return IDYES;
    });
    SetDatabasePageDesktop({[file](QWidget*) { return file; }, [file](QWidget*, const QString&) { return file; },
                            [](const QString&) {}});
    OpenHistoryDbAtStart();
    CDlgSetSqlite page(nullptr);
    page.RefreshDbInfo();
    std::printf("counts: %s %s\n", page.m_edHistoryCount->text().toUtf8().constData(),
                page.m_edAlarmCount->text().toUtf8().constData());
    std::printf("read-only: %s\n", page.m_stReadOnly->isVisibleTo(&page) ? "yes" : "no");
    const std::map<std::string, void (CDlgSetSqlite::*)()> buttons{
        {"reset", &CDlgSetSqlite::OnResetDb},         {"clear-history", &CDlgSetSqlite::OnClearHistory},
        {"clear-alarm", &CDlgSetSqlite::OnClearAlarm}, {"import", &CDlgSetSqlite::OnImportDb},
        {"backup", &CDlgSetSqlite::OnBackupDb},
    };
    const auto button = buttons.find(action);
    if (button == buttons.end()) {
        std::printf("unknown action %s\n", action.c_str());
        return 2;
    }
    (page.*button->second)();
    std::printf("done\n");
    return 0;
}
