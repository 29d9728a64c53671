#pragma once
// Shared by the tests of the settings, serial-port, device and channel dialogs.
#include "framework/Locale.h"
#include "framework/MessageBox.h"

#include <QApplication>
#include <QString>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <vector>

// Failure messages show texts as text.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

// The application every dialog test needs, made once.
inline void EnsureSettingsDialogTestApp()
{
    static int argc = 1;
    static char name[] = "settings_dialog_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
        RestoreCNumericAndTime();
    }
}

// Answers every message box without a window: records it and returns the next scripted
// answer (IDOK when none is left).
class MessageBoxRecorder {
public:
    MessageBoxRecorder()
    {
        SetMessageBoxHandler([this](const MessageBoxRequest& request) {
            boxes.push_back(request);
            if (answers.empty()) {
                return IDOK;
            }
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        });
    }
    ~MessageBoxRecorder() { SetMessageBoxHandler({}); }
    MessageBoxRecorder(const MessageBoxRecorder&) = delete;
    MessageBoxRecorder& operator=(const MessageBoxRecorder&) = delete;

    QString LastText() const { return boxes.empty() ? QString() : boxes.back().text; }

    std::vector<MessageBoxRequest> boxes;
    std::deque<int> answers;
};

// A base for fixtures whose members are widgets: the application exists before them.
struct WithSettingsDialogTestApp {
    WithSettingsDialogTestApp() { EnsureSettingsDialogTestApp(); }
};
