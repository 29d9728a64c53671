/*
 * Uses a stored test handler instead of exec whenever one is set.
 */
#include "shell/FrameModalRunner.h"

#include <QDialog>

namespace {

ModalDialogHandler g_handler;

}  // namespace

int RunModalDialog(QDialog& dialog)
{
    return g_handler ? g_handler(dialog) : dialog.exec();
}

void SetModalDialogHandler(ModalDialogHandler handler)
{
    g_handler = std::move(handler);
}
