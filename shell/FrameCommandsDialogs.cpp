/*
 * Opens the frame's history, settings and curve-range dialogs through RunModalDialog. Only the
 * serial and curve-range dialogs act on what the user chose, and only when it was accepted.
 */
#include "shell/MainFrame.h"

#include "dialogs/DlgHistoryAlarm.h"
#include "dialogs/DlgHistoryChart.h"
#include "dialogs/DlgSerialPortSet.h"
#include "dialogs/DlgSetTemperatureRange.h"
#include "dialogs/DlgSystemSetting.h"
#include "model/Project.h"
#include "model/SerialSettings.h"
#include "shell/ChartView.h"
#include "shell/FrameModalRunner.h"

void CMainFrame::OnHistoryCurve()
{
    CDlgHistoryChart dialog(this);
    RunModalDialog(dialog);
}

void CMainFrame::OnHistoryAlarm()
{
    CDlgHistoryAlarm dialog(this);
    RunModalDialog(dialog);
}

void CMainFrame::OnSystemSettings()
{
    CDlgSystemSetting dialog(this);
    RunModalDialog(dialog);
}

void CMainFrame::OnSerialSettings()
{
    // The port is compared after OK, so the stored table is dropped only when the bus really
    // changes. Accepting the same port keeps it.
    const int portBefore = g_SerialPortNumber;
    CDlgSerialPortSet dialog(this);
    if (RunModalDialog(dialog) == QDialog::Accepted) {
        if (g_SerialPortNumber != portBefore) {
            g_Project.m_table.Forget();  // another bus: its table is read at the next connect
        }
        UpdateStatusBar();
    }
}

void CMainFrame::OnSetCurveRange()
{
    // Without a view there is no curve to range, so the dialog is not shown at all.
    if (m_pChartView == nullptr) {
        return;
    }
    CDlgSetTemperatureRange dialog(this);
    if (RunModalDialog(dialog) == QDialog::Accepted) {
        m_pChartView->SetCurveRange(dialog.m_dMinimum, dialog.m_dMaximum);
    }
}
