#pragma once
#include <functional>

class QDialog;

// Runs a modal dialog of the frame's commands (exec) and returns its result code
// (QDialog::Accepted = 1 for OK). Tests answer dialogs without showing them: the handler
// gets the dialog, already built, and returns the code. An empty handler restores exec.
int RunModalDialog(QDialog& dialog);
using ModalDialogHandler = std::function<int(QDialog& dialog)>;
void SetModalDialogHandler(ModalDialogHandler handler);
