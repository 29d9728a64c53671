/*
 * Prepares the process, builds the QApplication and returns theApp.Run's result as the exit code.
 */
#include "framework/Locale.h"
#include "shell/App.h"
#include "shell/AppCloseSignals.h"
#include "shell/AppHugePages.h"

#include <QApplication>

int main(int argc, char** argv)
{
    RestartWithHugePages(argv);
    AppCloseSignals::HoldUntilWatched();
    QApplication application(argc, argv);
    // This runs after QApplication is built, because on Unix its constructor sets the C locale
    // from the environment.
    RestoreCNumericAndTime();
    return theApp.Run(QApplication::arguments());
}
