#include "framework/Locale.h"
#include "shell/App.h"
#include "shell/AppCloseSignals.h"
#include "shell/MainFrame.h"

#include <QApplication>

int main(int argc, char** argv)
{
    AppCloseSignals::HoldUntilWatched();
    QApplication application(argc, argv);
    RestoreCNumericAndTime();
    if (!theApp.InitInstance(QApplication::arguments())) {
        return 0;
    }
    // Logout, `kill` and Ctrl+C close the program as its Exit command does.
    const AppCloseSignals closeSignals([] { theApp.MainFrame()->close(); });
    const int code = QApplication::exec();
    theApp.ExitInstance();
    return code;
}
