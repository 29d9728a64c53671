/*
 * Routes progress messages to the open progress dialog. Each handler returns 0 when there is no
 * open dialog, and the ones that take a progress record also return 0 when it is null. Otherwise a
 * handler sets a range, a position or the text and returns 1. OnRunProgressDialog runs a modal
 * progress dialog for the current device.
 */
#include "shell/MainFrame.h"

#include "dialogs/CurrentSelection.h"
#include "dialogs/DlgProgressBar.h"
#include "framework/StringTable.h"
#include "shell/FrameModalRunner.h"

#include <QLabel>
#include <QProgressBar>

namespace {

// The open progress dialog when it has a window and the message carries a record.
CDlgProgressBar* ProgressTarget(const CommProgress* progress)
{
    return progress != nullptr ? GetOpenProgressDialog() : nullptr;
}

void SetRange(QProgressBar* bar, int range)
{
    // Setting the range also moves the bar back to 0: a range of 10 gives 0..10 at 0.
    bar->setRange(0, range);
    bar->setValue(0);
}

}  // namespace

int CMainFrame::OnProgressStepRange(const CommProgress* progress)
{
    CDlgProgressBar* dialog = ProgressTarget(progress);
    if (dialog == nullptr) {
        return 0;
    }
    SetRange(dialog->StepBar(), progress->stepRange);
    return 1;
}

int CMainFrame::OnProgressOverallRange(const CommProgress* progress)
{
    CDlgProgressBar* dialog = ProgressTarget(progress);
    if (dialog == nullptr) {
        return 0;
    }
    SetRange(dialog->OverallBar(), progress->overallRange);
    return 1;
}

int CMainFrame::OnProgressStepPos(const CommProgress* progress)
{
    CDlgProgressBar* dialog = ProgressTarget(progress);
    if (dialog == nullptr) {
        return 0;
    }
    dialog->StepBar()->setValue(progress->stepPos);
    return 1;
}

int CMainFrame::OnProgressOverallPos(const CommProgress* progress)
{
    CDlgProgressBar* dialog = ProgressTarget(progress);
    if (dialog == nullptr) {
        return 0;
    }
    dialog->OverallBar()->setValue(progress->overallPos);
    return 1;
}

int CMainFrame::OnProgressText(const CommProgress* progress)
{
    CDlgProgressBar* dialog = ProgressTarget(progress);
    if (dialog == nullptr) {
        return 0;
    }
    // String 10493 is formatted with the station and the address, both as unsigned numbers.
    dialog->ProgressText()->setText(QString::asprintf(LoadString(10493).c_str(), static_cast<unsigned>(progress->station),
                                                      static_cast<unsigned>(progress->address)));
    return 1;
}

// Needs no progress record, only an open dialog. It returns whatever the dialog's OnJobDone
// returns.
int CMainFrame::OnProgressDone(uintptr_t endCode, intptr_t)
{
    CDlgProgressBar* dialog = GetOpenProgressDialog();
    if (dialog == nullptr) {
        return 0;
    }
    return dialog->OnJobDone(static_cast<int>(endCode));
}

int CMainFrame::OnRunProgressDialog(int mode)
{
    // The dialog lives on the stack. m_pDevice must be set before RunModalDialog runs it.
    CDlgProgressBar dialog(mode, this);
    dialog.m_pDevice = g_pCurDevice;
    RunModalDialog(dialog);
    return 1;
}
