#pragma once
#include "framework/Locale.h"

#include <QApplication>

// The application every chart widget test needs, created once with the C number and
// time formats the chart's labels use.
inline void EnsureChartTestApp()
{
    static int argc = 1;
    static char name[] = "chart_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
        RestoreCNumericAndTime();
    }
}

// A base for fixtures whose members are widgets: it runs before they are built.
struct WithChartTestApp {
    WithChartTestApp() { EnsureChartTestApp(); }
};
