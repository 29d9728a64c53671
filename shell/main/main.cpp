#include "framework/Locale.h"
#include "shell/App.h"
#include "shell/AppCloseSignals.h"

#include <QApplication>

int main(int argc, char** argv)
{
    AppCloseSignals::HoldUntilWatched();
    QApplication application(argc, argv);
    RestoreCNumericAndTime();
    return theApp.Run(QApplication::arguments());
}
