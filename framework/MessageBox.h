#pragma once
#include <QString>

#include <functional>

class QWidget;

enum class MessageIcon { None, Information, Warning, Error, Question };
// YesNoDefaultNo: Yes and No with No the default, for confirmations of what cannot be undone.
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoDefaultNo, YesNoCancel };

// What a message box returns, with the original's values.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

struct MessageBoxRequest {
    QWidget* parent = nullptr;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// The one title of every box of the program, progress boxes included: "提示" (string 10021).
QString BoxCaption();

// Shows a modal message box on the UI thread and returns the button chosen. The box belongs to
// the parent's window, or without a parent to the active window (DialogPlacement.h).
int ShowMessageBox(const MessageBoxRequest& request);

// The framework's box, owned by the active window, a warning unless told otherwise.
int ShowAppMessageBox(const QString& text, MessageIcon icon = MessageIcon::Warning,
                      MessageButtons buttons = MessageButtons::Ok);

// A window's box.
int ShowPromptBox(QWidget* parent, const QString& text, MessageIcon icon,
                  MessageButtons buttons = MessageButtons::Ok);

// Replaces the showing of boxes (tests answer them without a window); an empty handler
// restores the real boxes.
using MessageBoxHandler = std::function<int(const MessageBoxRequest&)>;
void SetMessageBoxHandler(MessageBoxHandler handler);
