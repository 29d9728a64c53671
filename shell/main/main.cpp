#include "framework/Locale.h"
#include "shell/App.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    RestoreCNumericAndTime();
    return theApp.Run(QApplication::arguments());
}
