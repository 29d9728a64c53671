/*
 * Opens the help document and the user manual from the module's folder through OpenHelpFile,
 * passing each one a not-found text and an open-failure text. Any non-empty message it returns is
 * shown as a warning. The file also shows the about dialog.
 */
#include "shell/MainFrame.h"

#include "framework/MessageBox.h"
#include "platform/ModuleDir.h"
#include "shell/AboutDlg.h"
#include "shell/FrameModalRunner.h"
#include "shell/HelpFileOpener.h"

void CMainFrame::OnHelpDocument()
{
    const QString message = OpenHelpFile(QString::fromStdString(GetModuleDir()), QStringLiteral("TervanaQM6.CHM"),
                                          QStringLiteral("帮助文档未找到！"), QStringLiteral("打开失败！"));
    // An empty message means the file was opened, so nothing is shown.
    if (!message.isEmpty()) {
        ShowAppMessageBox(message, MessageIcon::Warning);
    }
}

void CMainFrame::OnUserManual()
{
    const QString message = OpenHelpFile(QString::fromStdString(GetModuleDir()),
                                          QStringLiteral("QM-6系列使用说明书.pdf"), QStringLiteral("文件未找到！"),
                                          QStringLiteral("未找到关联程序，请安装PDF阅读器！"));
    if (!message.isEmpty()) {
        ShowAppMessageBox(message, MessageIcon::Warning);
    }
}

void CMainFrame::OnAbout()
{
    CAboutDlg dialog(this);
    RunModalDialog(dialog);
}
