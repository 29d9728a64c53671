#pragma once
#include <QApplication>

// The one application object of a shell test program (widgets on the offscreen platform).
inline QApplication& ShellTestApp()
{
    static int argc = 1;
    static char name[] = "shell_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}
