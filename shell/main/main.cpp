#include "framework/Locale.h"
#include "shell/App.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    RestoreCNumericAndTime();
    if (!theApp.InitInstance(QApplication::arguments())) {
        return 0;
    }
    const int code = QApplication::exec();
    theApp.ExitInstance();
    return code;
}
